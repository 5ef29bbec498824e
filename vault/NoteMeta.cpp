/*
 * Turns a note's flags and creation date into JSON and back. Reading is all or nothing: fromJson
 * rejects the bytes at the first member that does not fit, and readFile then falls back to the
 * shared default.
 */
#include "NoteMeta.h"

#include "VaultFileSystem.h"
#include "VaultJson.h"

#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly {

const NoteMeta &NoteMeta::defaultMeta()
{
    // Built once, on the first call, so the creation time stays fixed from then on.
    static const NoteMeta meta{false, false, std::nullopt, Clock::system().now()};
    return meta;
}

QByteArray NoteMeta::toJson() const
{
    VaultJson json;
    json.add(QStringLiteral("createdAt"), VaultJson::quoted(VaultJson::formatDate(createdAt)));
    json.add(QStringLiteral("isPinned"), VaultJson::boolean(isPinned));
    // An absent number is left out rather than written as null, though fromJson takes both as
    // none.
    if (ttlDays)
        json.add(QStringLiteral("ttlDays"), QString::number(*ttlDays));
    json.add(QStringLiteral("ttlEnabled"), VaultJson::boolean(ttlEnabled));
    return json.toBytes();
}

std::optional<NoteMeta> NoteMeta::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue pinned = object.value(QLatin1String("isPinned"));
    const QJsonValue ttl = object.value(QLatin1String("ttlEnabled"));
    const QJsonValue created = object.value(QLatin1String("createdAt"));
    const QJsonValue days = object.value(QLatin1String("ttlDays"));
    if (!pinned.isBool() || !ttl.isBool() || !created.isString())
        return std::nullopt;
    NoteMeta meta;
    meta.isPinned = pinned.toBool();
    meta.ttlEnabled = ttl.toBool();
    const std::optional<QDateTime> date = VaultJson::parseDate(created.toString());
    if (!date)
        return std::nullopt;
    meta.createdAt = *date;
    if (!days.isUndefined() && !days.isNull()) {
        // A whole number only: toInteger answers its fallback for anything else.
        const qint64 a = days.toInteger(0), b = days.toInteger(1);
        // The two fallbacks differ, so they show when toInteger found no whole number: 7 gives 7
        // and 7 and passes, while 2.5 gives 0 and 1 and is rejected. Negative numbers and 0 pass.
        if (!days.isDouble() || a != b)
            return std::nullopt;
        meta.ttlDays = a;
    }
    return meta;
}

NoteMeta NoteMeta::readFile(const QString &path)
{
    // An unreadable file and malformed JSON end alike in the default, with no sign to the caller.
    if (const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(path)) {
        if (std::optional<NoteMeta> meta = fromJson(*bytes))
            return *meta;
    }
    return defaultMeta();
}

} // namespace tessaly
