/*
 * Builds JSON text by appending to one string, with no document tree in between. An object starts
 * as an opening brace; each add writes a comma if needed, the quoted name, a colon and the value,
 * so members appear in the order of the calls. The closing brace is added only to the copy that
 * toString() returns, so more members may follow it. Arrays of strings and single quoted strings
 * are made by static functions that need no writer.
 */
#include "JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tessaly {

namespace {

// The escape a character needs in a JSON string; null when none.
const char *escapeOf(char16_t c)
{
    switch (c) {
    case u'"': return "\\\"";
    case u'\\': return "\\\\";
    case u'/': return "\\/";
    case u'\n': return "\\n";
    case u'\r': return "\\r";
    case u'\t': return "\\t";
    case u'\b': return "\\b";
    case u'\f': return "\\f";
    default: return nullptr;
    }
}

// Must accept every character escapeOf() has an escape for, since quoted() asks escapeOf() only
// after this says yes.
bool needsEscape(char16_t c) { return c < 0x20 || c == u'"' || c == u'\\' || c == u'/'; }

} // namespace

QString JsonWriter::quoted(const QString &text)
{
    // Sized once for the escapes and written in place: a long text (a note
    // of many lines) is neither copied again as it grows nor appended to one
    // character at a time.
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype extra = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (needsEscape(data[i]))
            extra += escapeOf(data[i]) ? 1 : 5;
    }
    QString out(text.size() + extra + 2, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    *to++ = u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = data[i];
        if (!needsEscape(c)) {
            *to++ = c;
        } else if (const char *escape = escapeOf(c)) {
            *to++ = char16_t(escape[0]);
            *to++ = char16_t(escape[1]);
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            for (const char16_t part : {u'\\', u'u', u'0', u'0'})
                *to++ = part;
            *to++ = char16_t(hex[(c >> 4) & 0xf]);
            *to++ = char16_t(hex[c & 0xf]);
        }
    }
    *to++ = u'"';
    return out;
}

QString JsonWriter::array(const QStringList &strings)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += quoted(strings[i]);
    }
    out += QLatin1Char(']');
    return out;
}

void JsonWriter::key(const QString &name)
{
    // A length of 1 means only the opening brace is there, so the first member gets no comma.
    // Names are not checked for duplicates.
    if (m_text.size() > 1)
        m_text += QLatin1Char(',');
    m_text += quoted(name);
    m_text += QLatin1Char(':');
}

JsonWriter &JsonWriter::add(const QString &name, const QString &value)
{
    key(name);
    m_text += quoted(value);
    return *this;
}

JsonWriter &JsonWriter::add(const QString &name, const std::optional<QString> &value)
{
    // An empty optional still writes its member, with null as the value, so the set of names does
    // not depend on the data.
    return value ? add(name, *value) : addNull(name);
}

JsonWriter &JsonWriter::add(const QString &name, bool value)
{
    key(name);
    m_text += value ? QLatin1String("true") : QLatin1String("false");
    return *this;
}

JsonWriter &JsonWriter::add(const QString &name, qint64 value)
{
    key(name);
    m_text += QString::number(value);
    return *this;
}

JsonWriter &JsonWriter::add(const QString &name, const std::optional<qint64> &value)
{
    return value ? add(name, *value) : addNull(name);
}

JsonWriter &JsonWriter::add(const QString &name, double value)
{
    key(name);
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(value)) {
        m_text += QLatin1String("null");
        return *this;
    }
    // Shortest text that reads back as the same double, independent of locale.
    std::array<char, 64> buffer{};
    // The shortest form of a double takes at most 24 characters, so the buffer always suffices.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    m_text += QLatin1String(buffer.data(), result.ptr - buffer.data());
    return *this;
}

JsonWriter &JsonWriter::addNull(const QString &name)
{
    key(name);
    m_text += QLatin1String("null");
    return *this;
}

JsonWriter &JsonWriter::addRaw(const QString &name, const QString &json)
{
    // The text goes in unescaped and unchecked; invalid JSON here makes the whole object invalid.
    key(name);
    m_text += json;
    return *this;
}

} // namespace tessaly
