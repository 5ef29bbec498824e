/*
 * Hashes input in 4096-byte blocks, each block's result seeding the next, so finalize only has the
 * unfilled rest to hash and, being const, leaves the hasher open for more fields.
 */
#include "Hasher.h"

#include <QHash>
#include <QHashFunctions>

#include <algorithm>

namespace tessaly {

void Hasher::addBytesFillingBlock(const void *data, qsizetype size)
{
    const char *bytes = static_cast<const char *>(data);
    size_t left = size_t(size);
    while (left > 0) {
        // With 4090 bytes held and 10 to add, the first pass takes 6 and hashes the full block;
        // the second puts the other 4 at its start.
        const size_t taken = std::min(left, blockSize - m_filled);
        std::memcpy(m_block.data() + m_filled, bytes, taken);
        m_filled += taken;
        bytes += taken;
        left -= taken;
        if (m_filled == blockSize) {
            m_state = qHashBits(m_block.data(), blockSize, m_started ? size_t(m_state) : size_t(QHashSeed::globalSeed()));
            m_started = true;
            m_filled = 0;
        }
    }
}

void Hasher::addOptionalText(const std::optional<QString> &text)
{
    addBool(text.has_value());
    if (text)
        addText(*text);
}

void Hasher::addStringList(const QStringList &list)
{
    addInteger(list.size());
    for (const QString &s : list)
        addText(s);
}

quint64 Hasher::finalize() const
{
    static_assert(sizeof(size_t) == 8, "the change hash is 64 bits wide");
    return qHashBits(m_block.data(), m_filled, m_started ? size_t(m_state) : size_t(QHashSeed::globalSeed()));
}

} // namespace tessaly
