/*
 * Turns the stored export destination into a struct and back, and answers from it what the exports
 * need to know when they render. Decoding is all or nothing: a bad required key, an unknown
 * transport or format, broken base64 or an optional text of the wrong type gives no destination,
 * not a partly filled one. The lookups that take Settings go through saved() and fromJson() on
 * each call and keep nothing, so a changed setting counts from the next call on.
 */
#include "ExportDestination.h"

#include "platform/Settings.h"

#include "TessalyCore/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly {

namespace {

// A missing key and an explicit null both read as none. The flag is only ever cleared here, so one
// flag can be passed through several calls and tested once after the last.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key, bool &ok)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    // For a value that is no string this gives an empty text, not none, so a caller must look at
    // the flag before it uses the result.
    return value.toString();
}

} // namespace

std::optional<ExportDestination> ExportDestination::fromJson(const QByteArray &json)
{
    if (json.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing key reads as an undefined value, which is no string either, so this one test
    // covers both a missing key and a wrong type.
    for (const char *key : {"id", "displayName", "transport", "format", "fileExtension"}) {
        if (!object.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    if (!object.value(QLatin1String("includeMedia")).isBool())
        return std::nullopt;

    ExportDestination destination;
    destination.id = object.value(QLatin1String("id")).toString();
    destination.displayName = object.value(QLatin1String("displayName")).toString();
    destination.transport = object.value(QLatin1String("transport")).toString();
    destination.format = object.value(QLatin1String("format")).toString();
    destination.fileExtension = object.value(QLatin1String("fileExtension")).toString();
    destination.includeMedia = object.value(QLatin1String("includeMedia")).toBool();
    if (destination.transport != QLatin1String("folder") && destination.transport != QLatin1String("urlScheme"))
        return std::nullopt;
    if (destination.format != QLatin1String("markdown") && destination.format != QLatin1String("html"))
        return std::nullopt;

    bool ok = true;
    if (const std::optional<QString> bookmark = optionalText(object, QStringLiteral("folderBookmark"), ok)) {
        // Without the abort option Qt skips characters outside the base64 alphabet and would
        // return other bytes than were stored. A character beyond Latin-1 turns into "?" first,
        // which is outside the alphabet too.
        const auto decoded = QByteArray::fromBase64Encoding(bookmark->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        destination.folderBookmark = *decoded;
    }
    destination.urlSchemeTemplate = optionalText(object, QStringLiteral("urlSchemeTemplate"), ok);
    destination.vault = optionalText(object, QStringLiteral("vault"), ok);
    destination.folder = optionalText(object, QStringLiteral("folder"), ok);
    destination.tags = optionalText(object, QStringLiteral("tags"), ok);
    if (!ok)
        return std::nullopt;
    return destination;
}

QByteArray ExportDestination::toJson() const
{
    JsonWriter json;
    // None leaves the key out, while an empty text is written as an empty string; fromJson() reads
    // the two back as the same two different values.
    const auto addPresent = [&json](const QString &key, const std::optional<QString> &value) {
        if (value)
            json.add(key, *value);
    };
    json.add(QStringLiteral("id"), id)
        .add(QStringLiteral("displayName"), displayName)
        .add(QStringLiteral("transport"), transport)
        .add(QStringLiteral("format"), format);
    if (folderBookmark)
        json.add(QStringLiteral("folderBookmark"), QString::fromLatin1(folderBookmark->toBase64()));
    addPresent(QStringLiteral("urlSchemeTemplate"), urlSchemeTemplate);
    json.add(QStringLiteral("fileExtension"), fileExtension);
    addPresent(QStringLiteral("vault"), vault);
    addPresent(QStringLiteral("folder"), folder);
    addPresent(QStringLiteral("tags"), tags);
    json.add(QStringLiteral("includeMedia"), includeMedia);
    return json.toString().toUtf8();
}

std::optional<ExportDestination> ExportDestination::saved(const Settings &settings)
{
    const std::optional<QByteArray> data = settings.dataValue(QString(settingsKey));
    return data ? fromJson(*data) : std::nullopt;
}

int ExportDestination::markdownFlavor(const QString &id)
{
    if (id == QLatin1String("obsidian"))
        return 1;
    if (id == QLatin1String("iaWriter"))
        return 2;
    if (id == QLatin1String("bear"))
        return 3;
    return 0;
}

int ExportDestination::savedMarkdownFlavor(const Settings &settings)
{
    const std::optional<ExportDestination> destination = saved(settings);
    // No destination and an id without a flavour of its own, such as "drafts", both give 0.
    return destination ? markdownFlavor(destination->id) : 0;
}

bool ExportDestination::savedIncludeMedia(const Settings &settings)
{
    const std::optional<ExportDestination> destination = saved(settings);
    return destination ? destination->includeMedia : true;
}

} // namespace tessaly
