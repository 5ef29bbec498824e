/*
 * Works out what a category group derives from its chunks and fields: the gathered items, equality
 * by value, and two texts, key() shared by runs of the same kind and id() telling those runs
 * apart.
 */
#include "CategoryGroup.h"

#include <algorithm>

namespace tessaly {

bool CategoryGroup::hasItems() const
{
    return std::any_of(chunks.cbegin(), chunks.cend(), [](const Chunk &chunk) { return !chunk.items.isEmpty(); });
}

QList<NoteItem> CategoryGroup::items() const
{
    // A single chunk may be able to hand over its source's list without copying items.
    if (chunks.size() == 1)
        return chunks.first().items.toList();
    QList<NoteItem> items;
    for (const Chunk &chunk : chunks) {
        for (const NoteItem &item : chunk.items)
            items.push_back(item);
    }
    return items;
}

bool CategoryGroup::operator==(const CategoryGroup &other) const
{
    return type == other.type && runIndex == other.runIndex && sourcePosition == other.sourcePosition
        && isSummary == other.isSummary && calloutId == other.calloutId && chunks == other.chunks;
}

QString CategoryGroup::key() const
{
    return calloutId ? QStringLiteral("callout:") + *calloutId : type.rawValue();
}

QString CategoryGroup::id() const
{
    QString identity = calloutId ? QStringLiteral("callout-") + *calloutId : type.rawValue();
    // Tests presence, not value, so that run 0 still gets its suffix.
    if (runIndex)
        identity += QLatin1Char('-') + QString::number(*runIndex);
    return identity;
}

} // namespace tessaly
