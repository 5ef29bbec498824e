/*
 * Copies the fields that colouring reads out of a sync's items into the smaller HighlightItem,
 * singly or as a list in the same order, dropping the rest.
 */
#include "HighlightItem.h"

namespace tessaly {

HighlightItem::HighlightItem(const ProcessedItem &item)
    : type(item.type)
    , isEscaped(item.isEscaped)
    , isBlock(item.isBlock)
    , isBlockDelimiter(item.isBlockDelimiter)
    , lineNumber(item.lineNumber)
    , calloutId(item.calloutId)
{
}

QList<HighlightItem> HighlightItem::of(const QList<ProcessedItem> &items)
{
    QList<HighlightItem> result;
    result.reserve(items.size());
    for (const ProcessedItem &item : items)
        result.emplace_back(item);
    return result;
}

} // namespace tessaly
