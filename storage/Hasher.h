#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "TessalyCore/OptionalText.h"

#include <array>
#include <cstring>
#include <optional>

namespace tessaly {

// A 64-bit hasher fed field by field, for the change checks of the sync
// engine and the rendered pane. Every value is written into the input with
// its own boundary (texts and lists carry their length), so two different
// sequences of fields never feed the same bytes: ("ab", "c") and ("a", "bc")
// hash apart. The result is seeded once per process and is only ever compared
// within one run; it is never stored.
//
// The input is hashed a block at a time as it comes, never held whole: the
// items of a long note are close to a megabyte of input, and growing one
// buffer for it at every keystroke's sync cost more than hashing it. The
// blocks fall at fixed places of the input, so the result depends only on
// the bytes fed.
//
// A long note's items are hashed at each sync and each rendered build, some
// twenty fields an item: the small fields are copied into the block inline,
// and only a full block is hashed out of line.
class Hasher {
public:
    void addInteger(qint64 value) { addBytes(&value, sizeof value); }
    void addBool(bool value)
    {
        const char byte = value ? 1 : 0;
        addBytes(&byte, 1);
    }
    void addText(const QString &text)
    {
        addInteger(text.size());
        addBytes(text.constData(), text.size() * qsizetype(sizeof(QChar)));
    }
    void addOptionalText(const std::optional<QString> &text);
    // As the std::optional<QString> of the same text.
    void addOptionalText(const OptionalText &text)
    {
        addBool(text.has_value());
        if (text)
            addText(*text);
    }
    void addStringList(const QStringList &list);

    quint64 finalize() const;
    // Kept for callers that know roughly how much they feed; the block
    // needs no room made.
    void reserve(size_t) {}

private:
    static constexpr size_t blockSize = 4096;
    void addBytes(const void *data, qsizetype size)
    {
        if (m_filled + size_t(size) < blockSize) {
            std::memcpy(m_block.data() + m_filled, data, size_t(size));
            m_filled += size_t(size);
            return;
        }
        addBytesFillingBlock(data, size);
    }
    // The same for bytes that fill the block at least once.
    void addBytesFillingBlock(const void *data, qsizetype size);
    std::array<char, blockSize> m_block;
    size_t m_filled = 0;
    quint64 m_state = 0;
    bool m_started = false;
};

} // namespace tessaly
