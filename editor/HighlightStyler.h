#pragma once

#include "editor/HighlightItem.h"
#include "editor/LineStyle.h"

#include "storage/CalloutStore.h"

#include "TessalyCore/ItemType.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tessaly {

// The styles of live highlighting: for a note's text, one LineStyle per line
// (the text split at every "\n"), from the item parsed out of that line.
// Never fails: a line without an item, or whose item calls for no colour,
// is unstyled.
//
// The rules, tested in this order for the item of a line:
//   block delimiter   whole line, italic; the callout's palette colour, else
//                     the type's role, else `delimiter`
//   block content     whole line in the callout's palette colour or the
//                     type's role; nothing when there is neither
//   heading           whole line, `heading`, heading font
//   code, math, timer, loopingTimer, table
//                     whole line in the type's role
//   comment           whole line, `comment`, italic
//   hardBreak         whole line, `delimiter`, italic
//   callout with an id
//                     prefix character in its palette colour; nothing when
//                     no definition has that id
//   completion, move  with a completion result for the line: whole line in
//                     `completionSuccess` or `completionFailure`; else the
//                     prefix character in the type's role (move only)
//   escaped           the backslash in `delimiter`, italic
//   any other         the prefix character in the role of the type the
//                     prefix mapping gives that character, unless that type
//                     is locked
// The prefix character is the first character (grapheme cluster) after the
// line's leading spaces and tabs; a blank line has none and stays unstyled.
//
// Keeps the line parser built for the last mapping, as building it turns the
// mapping into tables. Not thread-safe; one per editor.
class HighlightStyler {
public:
    // What the rules read besides the text and the items.
    struct Rules {
        QSet<ItemType> lockedTypes;
        bool blocksDisabled = true;
        PrefixMapping prefixMapping;
        // The user's callout definitions, for callout palette colours.
        CalloutStore callouts;
    };

    // `items` are the items of the last sync; when empty, the text
    // is parsed afresh with the rules' mapping, locked types and block
    // setting. Items are matched to lines by line number, a later item
    // winning over an earlier one; items of lines the text lacks are ignored.
    QList<LineStyle> styles(const QString &text, const QMap<int, bool> &completionResults,
                            const QList<HighlightItem> &items, const Rules &rules);

    // The style styles() gives line `lineNumber`, whose text is `line`, when
    // its item is `item` (none: the line has no item).
    static LineStyle lineStyle(QStringView line, int lineNumber, const ProcessedItem *item,
                               const QMap<int, bool> &completionResults, const Rules &rules);

    // The line parser for `mapping`, kept until another mapping is asked for.
    const MarkupParser &parser(const PrefixMapping &mapping);

private:

    std::optional<MarkupParser> m_parser;
    QString m_parserMapping;
};

} // namespace tessaly
