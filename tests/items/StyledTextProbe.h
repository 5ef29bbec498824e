#pragma once

// Reading styled item text in tests: the format in force at a position, and
// links as the text they cover and the address they open.

#include "items/AttributedText.h"

#include <QTextCharFormat>

#include <ostream>

namespace tessaly::test {

// The ranges over the position merged in order, a later one winning where
// both say something.
inline QTextCharFormat formatAt(const AttributedText &text, int position)
{
    QTextCharFormat merged;
    for (const QTextLayout::FormatRange &range : text.styled.formats) {
        if (range.start <= position && position < range.start + range.length)
            merged.merge(range.format);
    }
    return merged;
}

struct ShownLink {
    QString text;
    QString url;
    bool operator==(const ShownLink &other) const = default;
};

inline void PrintTo(const ShownLink &link, std::ostream *out)
{
    *out << '"' << link.text.toStdString() << "\" -> " << link.url.toStdString();
}

} // namespace tessaly::test
