#pragma once

#include "TessalyCore/ItemType.h"

#include <QString>
#include <QTypeInfo>

#include <optional>

namespace tessaly {

// One item of a note after block grouping: what the sync stores, the editor
// colours and the rendered pane shows. Plain value: fields in their fixed
// order, compared member by member; the small ones together ahead of the
// texts, which leaves no padding between them (the editor keeps one for each
// line of its note).
struct ProcessedItem {
    ItemType type = ItemType::plainText;
    std::optional<ItemType> completionTarget;
    bool isEscaped = false;
    // The item belongs to a block: its opener, closer or a line inside.
    bool isBlock = false;
    // The item stands for a block's opening or closing line.
    bool isBlockDelimiter = false;
    // The note line the item comes from, counted from 0.
    int lineNumber = 0;
    int indentLevel = 0;
    QString content;
    // "block-" + opening line number + "-" + raw name, the same on all items
    // of one block.
    std::optional<QString> blockGroupId;
    // A named block's name, on all its items.
    std::optional<QString> blockName;
    // The opening line's language (code) or name (table), on all items of a
    // block; never on items outside blocks.
    std::optional<QString> languageHint;
    std::optional<QString> moveDestination;
    std::optional<QString> calloutId;

    friend bool operator==(const ProcessedItem &, const ProcessedItem &) = default;
};

} // namespace tessaly

// Every field moves as plain bytes, so lists of them grow without copying.
Q_DECLARE_TYPEINFO(tessaly::ProcessedItem, Q_RELOCATABLE_TYPE);
