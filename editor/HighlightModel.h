#pragma once

#include "editor/AppliedLineStyles.h"
#include "editor/HighlightKey.h"
#include "editor/HighlightStyler.h"
#include "editor/LineStyle.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace tessaly {

class Settings;

// The editor's live highlighting pass without the view: the view calls
// highlightEdits() after every change of its text (with the current
// completion results, the changed lines parsed afresh) and highlight() at the
// end of every update with the items of the last sync (highlightEdits() when
// there are none), and applies the style of each line it answers as that
// line's display-only formats. Colouring never
// touches the text, its undo stack or the stored note.
//
// The view reports every change of its lines through linesReplaced(), so that
// the styles it applied stay matched to the lines that carry them; a text it
// is about to take whole (another note) is reported before the pass that
// styles it. After a pass over some lines only, no hash of the text is kept:
// the reports alone tell another text from the one the pass styled.
//
// After edits, highlightEdits() styles only the lines they can affect: block
// grouping carries state from line to line (an open block, a named block's
// search for its closer), so the walk over the lines (BlockParser::walkFrom)
// starts again at the last line it stood on before the edits that no earlier
// step read past, and goes on past them only until it stands again on a line
// it stood on before, from where all is as it was. Its styles equal a fresh
// pass's over the whole text.
//
// Reads the locked item types ("disabledPrefixes"), the block setting
// ("multiLineBlocksDisabled", true unless it holds the Boolean false) and the
// callout definitions ("calloutDefinitions", the built-ins when unreadable)
// from the settings at every pass. Main thread only.
class HighlightModel {
public:
    // What the view draws the styles with.
    struct Appearance {
        QString themeId;
        QString fontFamily;
        double fontSize = 0;
    };

    struct Pass {
        // False when the pass was skipped (nothing that affects the colours
        // changed) or the text is empty; the styles stay as they were.
        bool styled = false;
        // Ascending; each to be re-applied from styles(). A skipped pass
        // still answers the lines edits made unknown since they were applied.
        QList<int> changedLines;
    };

    // The view's text line by line, for a pass after edits.
    struct Lines {
        int count = 0;
        // The text of line n (below count), without its line feed.
        std::function<QString(int)> line;
        // The whole text, for when a pass must style every line.
        std::function<QString()> text;
    };

    explicit HighlightModel(const Settings &settings);

    Pass highlight(const QString &text, const QMap<int, bool> &completionResults,
                   const QList<HighlightItem> &items, const Appearance &appearance,
                   const PrefixMapping &prefixMapping);

    // The pass after the edits reported since the last pass, in the text
    // they made, with no items: the same styles as highlight(lines.text(),
    // completionResults, {}, ...), parsing only the lines the edits can
    // affect. Styles every line as highlight() does when there is no earlier
    // pass to build on, when the settings, appearance or mapping changed,
    // when the completion results changed other than by moving with the
    // edits, or when the edits replaced most of the text.
    Pass highlightEdits(const Lines &lines, const QMap<int, bool> &completionResults, const Appearance &appearance,
                        const PrefixMapping &prefixMapping);

    // The styles of the last pass that ran, one per line, moved along with
    // the edits since: a line an edit added is unstyled until the next pass.
    const QList<LineStyle> &styles() const { return m_styles; }

    // The view was loaded with styles() on every line, its text being that
    // of the last pass: those are its applied styles, and no edit since the
    // pass is pending.
    void stylesShown();

    // See AppliedLineStyles::replaceLines; a text replaced wholesale is
    // (0, the old line count, the new line count).
    void linesReplaced(int first, int oldCount, int newCount);

private:
    // A line the walk did not stand on, in m_stepReach.
    static constexpr int notAStep = -1;
    // The reach of a step that read to the end of the text.
    static constexpr int toTheEnd = std::numeric_limits<int>::max();

    HighlightStyler::Rules rules(const PrefixMapping &prefixMapping) const;
    // Styles every line from a fresh walk over `text`.
    void walkWhole(const QString &text, const QMap<int, bool> &completionResults,
                   const HighlightStyler::Rules &rules);
    // Records a step of the walk and styles its lines into m_styles;
    // `lineText` answers the text of each of its lines.
    void takeStep(const BlockParser::Step &step, qsizetype lineCount, const std::function<QString(int)> &lineText,
                  const QMap<int, bool> &completionResults, const HighlightStyler::Rules &rules);
    // The line where a walk over lines from `first` on must start again.
    int restartLine(int first) const;

    const Settings &m_settings;
    HighlightKey m_key;
    // m_key.textHash and textLength hold the text's: false after a pass that
    // read only some lines.
    bool m_keyHasText = false;
    HighlightStyler m_styler;
    QList<LineStyle> m_styles;
    AppliedLineStyles m_applied;
    // The walk of the last pass that parsed the text, line for line, moved
    // along with the edits since: for each line the walk stood on, how many
    // lines past it its step read (toTheEnd for all the rest); notAStep for
    // any other line and for the lines edits made.
    std::vector<int> m_stepReach;
    // No step read further than this many lines past its first line.
    int m_longestReach = 0;
    // m_stepReach and m_styles hold the walk and styles of a fresh parse.
    bool m_hasWalk = false;
    // The lines edits replaced since the last pass, first and end, in the
    // current text.
    std::optional<std::pair<int, int>> m_edited;
    // An edit since the last pass added or removed lines.
    bool m_linesMoved = false;
};

} // namespace tessaly
