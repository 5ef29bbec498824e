#include "HtmlEscaped.h"

#include "Utf16Scan.h"

#include <algorithm>
#include <array>
#include <charconv>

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
    // Most item text stays as it is; the leading stretch that does is found
    // eight units at a time and copied at once.
    using Escaped = Utf16Scan::Union<Utf16Scan::NonAscii, Utf16Scan::AnyOf<u'"', u'&', u'<', u'>'>>;
    const qsizetype plainStart = Utf16Scan::indexOf<Escaped>(text);
    if (plainStart < 0) {
        out.append(text);
        return;
    }
    qsizetype length = plainStart;
    qsizetype i = plainStart;
    while (i < size) {
        if (units[i] < 0x80)
            length += asciiLengths[units[i++]];
        else
            length += referenceLength(scalarAt(units, size, i));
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
