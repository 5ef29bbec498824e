#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/OptionalText.h"
#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// What colouring reads of an item of a sync: its kind, its part in a block,
// its callout and its line. The editor keeps these of the last sync for
// every line of its note until the next; the sync's own items also carry
// their texts and block names, several times the memory.
struct HighlightItem {
    ItemType type = ItemType::plainText;
    bool isEscaped = false;
    bool isBlock = false;
    bool isBlockDelimiter = false;
    int lineNumber = 0;
    OptionalText calloutId;

    HighlightItem() = default;
    // Not explicit: a sync's items serve wherever these are asked for.
    HighlightItem(const ProcessedItem &item);

    static QList<HighlightItem> of(const QList<ProcessedItem> &items);

    friend bool operator==(const HighlightItem &, const HighlightItem &) = default;
};

} // namespace tessaly

Q_DECLARE_TYPEINFO(tessaly::HighlightItem, Q_RELOCATABLE_TYPE);
