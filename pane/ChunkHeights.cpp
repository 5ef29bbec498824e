/*
 * Remembers the heights of chunks and headings and estimates them from text length. A chunk is
 * hashed into a key from its content, and a measured height is stored under that key; a key
 * without one gives an empty result, and the estimates need no stored height at all. Stored
 * heights belong to one set of metrics and are dropped when the metrics change. The revision goes
 * up with each change to the stored heights or metrics.
 */
#include "ChunkHeights.h"

#include "ItemViewDispatch.h"

#include "storage/CalloutStore.h"

#include <QHashFunctions>

#include <algorithm>

#include <cmath>

namespace tessaly {

// Line numbers are left out, so a chunk that only moves keeps its key and its height. Whether a
// name exists is hashed beside its text, because a missing and an empty name would otherwise give
// the same key.
quint64 ChunkHeights::key(const Chunk &chunk, qint64 number, bool isSummary)
{
    size_t seed = qHashMulti(0, int(chunk.kind), chunk.name().value_or(QString()), chunk.name().has_value(),
                             chunk.language().value_or(QString()), number, isSummary);
    for (const QString &column : chunk.columns())
        seed = qHash(column, seed);
    for (const NoteItem &item : chunk.items) {
        seed = qHashMulti(seed, int(item.type.kind()), item.content, item.isCompleted, item.indentLevel,
                          item.sectionHeading.value_or(QString()), item.blockName.value_or(QString()),
                          item.blockName.has_value(), item.calloutId.value_or(QString()));
    }
    return quint64(seed);
}

quint64 ChunkHeights::headingKey(const QString &heading)
{
    return quint64(qHashMulti(1, QStringLiteral("heading"), heading));
}

void ChunkHeights::setMetrics(int width, int lineHeight, double charWidth)
{
    if (width == m_width && lineHeight == m_lineHeight && charWidth == m_charWidth)
        return;
    m_width = width;
    m_lineHeight = std::max(1, lineHeight);
    m_charWidth = charWidth > 0 ? charWidth : 7;
    // The stored heights were measured with the old metrics and no longer hold.
    m_known.clear();
    ++m_revision;
}

std::optional<int> ChunkHeights::known(quint64 key) const
{
    const auto found = m_known.constFind(key);
    return found == m_known.cend() ? std::nullopt : std::optional<int>(*found);
}

// Returns true only if the height is new or different; storing the same height again leaves the
// revision alone.
bool ChunkHeights::remember(quint64 key, int height)
{
    auto found = m_known.find(key);
    if (found == m_known.end()) {
        m_known.insert(key, height);
        ++m_revision;
        return true;
    }
    if (*found == height)
        return false;
    *found = height;
    ++m_revision;
    return true;
}

bool ChunkHeights::draws(const Chunk &chunk, const CalloutStore &store)
{
    // Without items, a loose chunk or callout block has no first item to decide by and draws
    // nothing; the other kinds still count as drawn.
    if (chunk.items.isEmpty())
        return chunk.kind != Chunk::Kind::loose && chunk.kind != Chunk::Kind::calloutBlock;
    switch (chunk.kind) {
    case Chunk::Kind::loose:
        return ItemViewDispatch::kindFor(chunk.items.first(), store) != ItemViewDispatch::Kind::none;
    case Chunk::Kind::calloutBlock:
        return ItemViewDispatch::calloutDefinition(chunk.items.first(), store).has_value();
    default:
        return true;
    }
}

int ChunkHeights::wrappedHeight(const QString &text, int indent) const
{
    // Of the width, 24 pixels and the indent are taken off, but at least 40 remain. At width 600,
    // 200 characters of 7 pixels need 1400 of 576, so 3 lines; empty text still takes one.
    const double width = std::max(40, m_width - 24 - indent);
    const int lines = std::max(1, int(std::ceil(text.size() * m_charWidth / width)));
    return lines * m_lineHeight;
}

int ChunkHeights::estimate(const Chunk &chunk) const
{
    // Line views pad their text by a few pixels; callout cards by 10 above
    // and below with their header on top; block rows stand 2 apart.
    constexpr int linePadding = 6;
    constexpr int rowSpacing = 2;
    const auto rows = [&](int padding) {
        int height = 0;
        // Indent stops growing at level 20, which is 400 pixels; capping before the conversion
        // also keeps a huge level from overflowing an int.
        for (const NoteItem &item : chunk.items)
            height += wrappedHeight(item.content, int(std::min<qint64>(item.indentLevel, 20)) * 20) + padding;
        return height + rowSpacing * std::max<int>(0, int(chunk.items.size()) - 1);
    };
    switch (chunk.kind) {
    case Chunk::Kind::loose: {
        if (chunk.items.isEmpty())
            return 0;
        const NoteItem &item = chunk.items.first();
        switch (item.type.kind()) {
        case ItemType::highlight:
        case ItemType::question:
        case ItemType::quotation:
        case ItemType::callout:
            // With a line height of 20 and text that fits one line this gives 20 + 20 + 4 + 20 =
            // 64.
            return 20 + m_lineHeight + 4 + wrappedHeight(item.content, 28);
        default:
            return wrappedHeight(item.content, int(std::min<qint64>(item.indentLevel, 20)) * 20) + linePadding;
        }
    }
    case Chunk::Kind::calloutBlock:
        return 20 + m_lineHeight + 4 + rows(0);
    default:
        return (chunk.name() ? m_lineHeight + 4 : 0) + rows(linePadding);
    }
}

int ChunkHeights::estimateHeading(const QString &heading) const
{
    // At a line height of 20, one line scales to 24 and is raised to 28, for a total of 49; two
    // lines scale to 48, for a total of 69.
    const int row = std::max(28, int(std::ceil(wrappedHeight(heading, 34) * 1.2)));
    return 12 + row + 8 + 1;
}

} // namespace tessaly
