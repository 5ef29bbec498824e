#include "JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tessaly {

QString JsonWriter::quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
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
    if (!std::isfinite(value)) {
        m_text += QLatin1String("null");
        return *this;
    }
    // Shortest text that reads back as the same double, independent of locale.
    std::array<char, 64> buffer{};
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
    key(name);
    m_text += json;
    return *this;
}

} // namespace tessaly
