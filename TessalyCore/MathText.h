#pragma once

#include <QChar>
#include <QStringView>

#include <vector>

namespace tessaly {

// A math text seen as user-perceived characters (grapheme clusters). Each
// character is classified by its first scalar, so a letter followed by a
// combining accent stays one letter of an identifier or unit name.
//
// Text without any scalar from U+0300 up (plain ASCII, Latin-1, the common
// Latin extensions) has no combining characters, so every scalar is its own
// character there and no boundary analysis is run: the usual math line costs
// one scan.
class MathText {
public:
    explicit MathText(QStringView text);

    QStringView text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    // End (in UTF-16 units) of the character that starts at position.
    qsizetype characterEnd(qsizetype position) const
    {
        return m_boundaries.empty() ? position + 1 : clusterEnd(position);
    }
    // Start of the character that ends at position (position > 0).
    qsizetype characterStart(qsizetype position) const
    {
        return m_boundaries.empty() ? position - 1 : clusterStart(position);
    }
    // The first scalar of the character at position.
    char32_t scalarAt(qsizetype position) const
    {
        const char16_t c = m_text[position].unicode();
        return QChar::isHighSurrogate(c) ? surrogatePairAt(position) : c;
    }

    // Unicode general category letter (Lu, Ll, Lt, Lm, Lo).
    static bool isLetter(char32_t scalar)
    {
        return scalar < 0x80 ? (scalar | 0x20) >= 'a' && (scalar | 0x20) <= 'z' : QChar::isLetter(scalar);
    }
    // A character with a numeric value: decimal digits, letter-like numerals
    // and other numbers ("½", "²").
    static bool isNumeric(char32_t scalar)
    {
        return scalar < 0x80 ? scalar >= '0' && scalar <= '9' : QChar::isNumber(scalar);
    }
    // Unicode White_Space, line breaks included: skipped between tokens.
    static bool isWhitespace(char32_t scalar) { return QChar::isSpace(scalar); }
    // The tab and the space separators: what is trimmed from both ends of a
    // text; line breaks are kept.
    static QStringView trimmed(QStringView text);

private:
    qsizetype clusterEnd(qsizetype position) const;
    qsizetype clusterStart(qsizetype position) const;
    char32_t surrogatePairAt(qsizetype position) const;

    QStringView m_text;
    // Empty when every scalar is its own character.
    std::vector<bool> m_boundaries;
};

} // namespace tessaly
