#pragma once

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
    qsizetype characterEnd(qsizetype position) const;
    // Start of the character that ends at position (position > 0).
    qsizetype characterStart(qsizetype position) const;
    // The first scalar of the character at position.
    char32_t scalarAt(qsizetype position) const;

    // Unicode general category letter (Lu, Ll, Lt, Lm, Lo).
    static bool isLetter(char32_t scalar);
    // A character with a numeric value: decimal digits, letter-like numerals
    // and other numbers ("½", "²").
    static bool isNumeric(char32_t scalar);
    // Unicode White_Space, line breaks included: skipped between tokens.
    static bool isWhitespace(char32_t scalar);
    // The tab and the space separators: what is trimmed from both ends of a
    // text; line breaks are kept.
    static bool isTrimmable(char32_t scalar);
    static QStringView trimmed(QStringView text);

private:
    bool isBoundary(qsizetype position) const;

    QStringView m_text;
    // Empty when every scalar is its own character.
    std::vector<bool> m_boundaries;
};

} // namespace tessaly
