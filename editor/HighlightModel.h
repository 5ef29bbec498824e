#pragma once

#include "editor/AppliedLineStyles.h"
#include "editor/HighlightKey.h"
#include "editor/HighlightStyler.h"
#include "editor/LineStyle.h"

#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QMap>
#include <QString>

namespace tessaly {

class Settings;

// The editor's live highlighting pass without the view: the view calls
// highlight() after every change of its text (with the current completion
// results and no items, so the text is parsed afresh) and at the end of every
// update (with the items of the last sync), and applies the style of each
// line it answers as that line's display-only formats. Colouring never
// touches the text, its undo stack or the stored note.
//
// The view reports every change of its lines through linesReplaced(), so that
// the styles it applied stay matched to the lines that carry them.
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

    explicit HighlightModel(const Settings &settings);

    Pass highlight(const QString &text, const QMap<int, bool> &completionResults,
                   const QList<ProcessedItem> &processedItems, const Appearance &appearance,
                   const PrefixMapping &prefixMapping);

    // The styles of the last pass that ran, one per line.
    const QList<LineStyle> &styles() const { return m_styles; }

    // See AppliedLineStyles::replaceLines; a text replaced wholesale is
    // (0, the old line count, the new line count).
    void linesReplaced(int first, int oldCount, int newCount) { m_applied.replaceLines(first, oldCount, newCount); }

private:
    const Settings &m_settings;
    HighlightKey m_key;
    HighlightStyler m_styler;
    QList<LineStyle> m_styles;
    AppliedLineStyles m_applied;
};

} // namespace tessaly
