/*
 * Makes, cuts and compares stretches of a shared Source; cutting one copies no items, only the
 * reference and the bounds.
 */
#include "ChunkItems.h"

#include <algorithm>

namespace tessaly {

ChunkItems::ChunkItems(QList<NoteItem> items)
{
    if (items.isEmpty())
        return;
    auto *source = new Source;
    source->items = std::move(items);
    // Counted on the source, as the parameter has been moved from.
    m_count = qint32(source->items.size());
    m_source = SourcePointer(source);
}

ChunkItems::ChunkItems(SourcePointer source, qsizetype first, qsizetype count)
    : m_source(std::move(source))
    , m_first(qint32(first))
    , m_count(qint32(count))
{
    Q_ASSERT(count == 0 || m_source);
}

ChunkItems ChunkItems::mid(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, m_count);
    // With 5 items, mid(3, 10) gives the last 2 and mid(9) an empty stretch.
    const qsizetype rest = m_count - position;
    length = length < 0 ? rest : std::min(length, rest);
    return ChunkItems(m_source, m_first + position, length);
}

QList<NoteItem> ChunkItems::toList() const
{
    if (m_count == 0)
        return {};
    // Only a stretch that covers the whole list in its own order can share it; otherwise the items
    // are copied one by one.
    if (m_first == 0 && m_source->positions.isEmpty() && m_source->order.isEmpty()
        && m_count == m_source->items.size())
        return m_source->items;
    return QList<NoteItem>(begin(), end());
}

bool ChunkItems::operator==(const ChunkItems &other) const
{
    if (m_count != other.m_count)
        return false;
    if (m_source == other.m_source && m_first == other.m_first)
        return true;
    return std::equal(begin(), end(), other.begin());
}

} // namespace tessaly
