/*
 * Builds a JSON object as text, turning each member into its finished line when it is added, so
 * that toBytes only joins them. The static helpers make the value text that add expects, and a
 * date from formatDate still needs quoted.
 */
#include "VaultJson.h"

#include "TessalyCore/JsonWriter.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tessaly {

// Only the key is escaped here; a key added twice appears twice.
void VaultJson::add(const QString &key, const QString &value)
{
    m_members.push_back(JsonWriter::quoted(key) + QStringLiteral(": ") + value);
}

QByteArray VaultJson::toBytes() const
{
    // Joining no members would leave a blank line between the braces.
    if (m_members.isEmpty())
        return QByteArrayLiteral("{}\n");
    return (QStringLiteral("{\n  ") + m_members.join(QStringLiteral(",\n  ")) + QStringLiteral("\n}\n")).toUtf8();
}

QString VaultJson::quoted(const QString &text) { return JsonWriter::quoted(text); }

QString VaultJson::boolean(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString VaultJson::array(const QStringList &strings)
{
    if (strings.isEmpty())
        return QStringLiteral("[]");
    QStringList quotedStrings;
    quotedStrings.reserve(strings.size());
    for (const QString &s : strings)
        quotedStrings.push_back(JsonWriter::quoted(s));
    // Items sit two spaces deeper than the member holding the array, and the bracket closes at
    // that member's indent.
    return QStringLiteral("[\n    ") + quotedStrings.join(QStringLiteral(",\n    ")) + QStringLiteral("\n  ]");
}

QString VaultJson::formatDate(const QDateTime &date)
{
    // The quoted Z is literal text, so the conversion to UTC must come first.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> VaultJson::parseDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits alone; 2026-02-30 passes it and is refused here.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.captured(7) != QLatin1String("Z")) {
        const int hours = m.captured(9).toInt(), minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // +02:30 gives 9000 seconds, so 10:00:00+02:30 is returned as 07:30:00 UTC.
        offsetSeconds = (hours * 60 + minutes) * 60 * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime date(day, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace tessaly
