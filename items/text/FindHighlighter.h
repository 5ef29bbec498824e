#pragma once

#include "rendered/widgets/AttributedText.h"

#include "TessalyCore/FindDirective.h"

#include <QColor>
#include <QList>

#include <optional>

namespace tessaly {

// Carries out a note's find directives on the styled text of one item: each
// directive that applies to the item highlights its hits, or replaces them
// by its replacement in the replacement colour (inline formats parsed unless
// inline formatting is off). Directives act in list order on the text the
// earlier ones left, but text a directive put in is never searched again, so
// a replacement that contains its own term is not replaced twice.
//
// Pure; links outside replaced text keep their characters.
class FindHighlighter {
public:
    FindHighlighter() = delete;

    // What decides which directives reach an item.
    struct Item {
        std::optional<ItemType> type;
        int lineNumber = 0;
        std::optional<QString> sectionHeading;
        std::optional<QString> blockName;
    };

    struct Colors {
        QColor highlight;   // background of a hit
        QColor replacement; // foreground of a replacement
    };

    struct Result {
        AttributedText text;            // with the highlights' backgrounds among its formats
        QList<DrawnRange> highlights;    // highlighted hits, in the order found
        QList<DrawnRange> replacements;  // the replaced stretches as they now read, ascending
    };

    static Result apply(const AttributedText &text, const QList<FindDirective> &directives, const Item &item,
                        const Colors &colors, bool inlineFormattingDisabled);

    // Whether moving from one list of directives to another fades the text
    // in: the list changed and one of the new directives replaces.
    static bool fadesIn(const QList<FindDirective> &previous, const QList<FindDirective> &current);
};

} // namespace tessaly
