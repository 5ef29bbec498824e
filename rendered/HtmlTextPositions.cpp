/*
 * Lines up an HTML fragment with the plain text it was made from, so that a range of the text can
 * be found again in the markup. The constructor walks both once, left to right, and notes for each
 * plain-text unit where its form starts and ends in the fragment. span() then answers from those
 * two arrays alone and does not need the fragment again.
 */
#include "HtmlTextPositions.h"

#include <charconv>

namespace tessaly {

namespace {

struct FragmentCharacter {
    char32_t scalar = 0;
    qsizetype end = 0; // where the next piece of the fragment starts
};

// The character reference starting at `at` ("&...;"), or none when there is
// no well-formed one: the "&" then stands for itself.
std::optional<char32_t> reference(QStringView html, qsizetype at, qsizetype &end)
{
    // The name between "&" and ";" may have at most 11 units, so a stray "&" does not pair up with
    // a semicolon far along the text.
    const qsizetype semicolon = html.indexOf(QLatin1Char(';'), at + 1);
    if (semicolon < 0 || semicolon - at > 12)
        return std::nullopt;
    const QStringView name = html.sliced(at + 1, semicolon - at - 1);
    // Set before the name is known to be good, so the caller must not use it when the result is
    // none.
    end = semicolon + 1;
    if (name == QLatin1String("amp"))
        return U'&';
    if (name == QLatin1String("lt"))
        return U'<';
    if (name == QLatin1String("gt"))
        return U'>';
    if (name == QLatin1String("quot"))
        return U'"';
    if (name == QLatin1String("apos"))
        return U'\'';
    if (name.size() < 2 || name[0] != QLatin1Char('#'))
        return std::nullopt;
    const bool hex = name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X');
    const QByteArray digits = name.sliced(hex ? 2 : 1).toLatin1();
    quint32 value = 0;
    const auto [ptr, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value, hex ? 16 : 10);
    // The digits must be used up to the last one: "&#189;" gives 189, while "&#x;", "&#12a;" and a
    // number too large for 32 bits give none.
    if (digits.isEmpty() || error != std::errc() || ptr != digits.constData() + digits.size() || value > 0x10FFFF)
        return std::nullopt;
    return char32_t(value);
}

} // namespace

// For the fragment "a&amp;b" and the text "a&b" the starts become 0, 1, 6 and the ends 1, 6, 7. A
// fragment character with no equal in the remaining text uses that text up, and the units from
// there on stay at -1.
HtmlTextPositions::HtmlTextPositions(QStringView html, QStringView plainText)
    : m_starts(size_t(plainText.size()), -1)
    , m_ends(size_t(plainText.size()), -1)
{
    qsizetype plain = 0;
    qsizetype at = 0;
    while (at < html.size() && plain < plainText.size()) {
        const char16_t unit = html[at].unicode();
        if (unit == u'<') {
            // A tag that is never closed swallows the rest of the fragment.
            const qsizetype close = html.indexOf(QLatin1Char('>'), at);
            at = close < 0 ? html.size() : close + 1;
            continue;
        }
        const qsizetype start = at;
        char32_t scalar = unit;
        qsizetype end = at + 1;
        if (unit == u'&') {
            if (const auto referenced = reference(html, at, end))
                scalar = *referenced;
            else
                end = at + 1;
        } else if (QChar::isHighSurrogate(unit) && at + 1 < html.size() && html[at + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, html[at + 1].unicode());
            end = at + 2;
        }
        at = end;

        // The next plain-text character equal to it.
        while (plain < plainText.size()) {
            const char16_t first = plainText[plain].unicode();
            char32_t candidate = first;
            qsizetype width = 1;
            if (QChar::isHighSurrogate(first) && plain + 1 < plainText.size() && plainText[plain + 1].isLowSurrogate()) {
                candidate = QChar::surrogateToUcs4(first, plainText[plain + 1].unicode());
                width = 2;
            } else if (QChar::isSurrogate(first)) {
                candidate = QChar::ReplacementCharacter;
            }
            if (candidate == scalar) {
                m_starts[size_t(plain)] = start;
                m_ends[size_t(plain)] = end;
                // The second unit gets an empty stretch at the end, so span() sees it join on to
                // the first without a gap.
                if (width == 2)
                    m_starts[size_t(plain + 1)] = m_ends[size_t(plain + 1)] = end;
                plain += width;
                break;
            }
            plain += width;
        }
    }
}

std::optional<Utf16Range> HtmlTextPositions::span(Utf16Range plainRange) const
{
    const qsizetype size = qsizetype(m_starts.size());
    if (plainRange.location < 0 || plainRange.length <= 0 || plainRange.end() > size)
        return std::nullopt;
    // The forms must touch: for "a<b>b</b>" and the text "ab" the first ends at 1 and the second
    // starts at 4, so the range 0 to 2 has no span.
    for (qsizetype i = plainRange.location; i < plainRange.end(); ++i) {
        if (m_starts[size_t(i)] < 0)
            return std::nullopt;
        if (i > plainRange.location && m_starts[size_t(i)] != m_ends[size_t(i - 1)])
            return std::nullopt;
    }
    const qsizetype start = m_starts[size_t(plainRange.location)];
    return Utf16Range{start, m_ends[size_t(plainRange.end() - 1)] - start};
}

} // namespace tessaly
