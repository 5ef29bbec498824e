#include "HtmlEscaped.h"

#include <algorithm>
#include <array>
#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessaly {

namespace {

// The length of each ASCII unit's escaped form.
constexpr auto asciiLengths = [] {
    std::array<quint8, 128> lengths{};
    for (auto &length : lengths)
        length = 1;
    lengths[u'"'] = 6;  // &quot;
    lengths[u'&'] = 5;  // &amp;
    lengths[u'<'] = 4;  // &lt;
    lengths[u'>'] = 4;  // &gt;
    return lengths;
}();

// The scalar that starts at `i`, moving `i` past it. A lone surrogate is no
// scalar; it is read as the replacement character rather than written as a
// reference no browser accepts.
char32_t scalarAt(const char16_t *units, qsizetype size, qsizetype &i)
{
    const char16_t unit = units[i++];
    if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i]))
        return QChar::surrogateToUcs4(unit, units[i++]);
    if (QChar::isSurrogate(unit))
        return QChar::ReplacementCharacter;
    return unit;
}

// "&#" + decimal digits + ";", for scalars from U+0080 (three digits) up.
qsizetype referenceLength(char32_t scalar)
{
    return scalar < 1000 ? 6 : scalar < 10000 ? 7 : scalar < 100000 ? 8 : scalar < 1000000 ? 9 : 10;
}

char16_t *writeLatin1(char16_t *out, const char *text)
{
    while (*text)
        *out++ = char16_t(*text++);
    return out;
}

} // namespace

QString htmlEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendHtmlEscaped(out, text);
    return out;
}

// The exact length is measured first and the escaped text then written
// straight into out's buffer: appending piece by piece (a stretch, "&#",
// the digits, ";") took a seventh of rendering a 10,000-line note to HTML
// (5.0 of 37 M instructions).
void appendHtmlEscaped(QString &out, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    qsizetype length = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight units at a time while they all stay as they are, which most
    // item text does; a block with anything else is measured unit by unit.
    const __m128i highBits = _mm_set1_epi16(qint16(0xFF80));
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i ampersand = _mm_set1_epi16(u'&');
    const __m128i less = _mm_set1_epi16(u'<');
    const __m128i greater = _mm_set1_epi16(u'>');
    while (i + 8 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(block, quote), _mm_cmpeq_epi16(block, ampersand)),
            _mm_or_si128(_mm_cmpeq_epi16(block, less), _mm_cmpeq_epi16(block, greater)));
        const __m128i plain =
            _mm_andnot_si128(special, _mm_cmpeq_epi16(_mm_and_si128(block, highBits), _mm_setzero_si128()));
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            break;
        length += 8;
        i += 8;
    }
#endif
    const qsizetype plainStart = i; // the units before stay as they are
    while (i < size) {
        if (units[i] < 0x80)
            length += asciiLengths[units[i++]];
        else
            length += referenceLength(scalarAt(units, size, i));
    }
    if (length == size) {
        out.append(text);
        return;
    }

    const qsizetype start = out.size();
    out.resize(start + length);
    char16_t *written = std::copy(units, units + plainStart, reinterpret_cast<char16_t *>(out.data()) + start);
    for (i = plainStart; i < size;) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            ++i;
            switch (unit) {
            case u'"': written = writeLatin1(written, "&quot;"); break;
            case u'&': written = writeLatin1(written, "&amp;"); break;
            case u'<': written = writeLatin1(written, "&lt;"); break;
            case u'>': written = writeLatin1(written, "&gt;"); break;
            default: *written++ = unit; break;
            }
            continue;
        }
        char digits[16] = "&#";
        char *end = std::to_chars(digits + 2, digits + sizeof digits - 2, quint32(scalarAt(units, size, i))).ptr;
        *end++ = ';';
        *end = '\0';
        written = writeLatin1(written, digits);
    }
    Q_ASSERT(written == reinterpret_cast<char16_t *>(out.data()) + start + length);
}

} // namespace tessaly
