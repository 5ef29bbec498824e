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

// The links of a styled text, each as the characters it covers.
inline QList<ShownLink> shownLinks(const AttributedText &text)
{
    QList<ShownLink> links;
    for (const TextLink &link : text.links)
        links.push_back({text.styled.text.sliced(link.start, link.length), link.url.toString()});
    return links;
}

} // namespace tessaly::test
