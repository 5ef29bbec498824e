/*
 * Remembers one file path per note in a JSON object under a single settings key, with the decimal
 * note id as member name. Looking up a path and recording one both parse the whole stored text
 * first; recording then writes the whole object back.
 */
#include "ExportPaths.h"

#include "platform/Logging.h"
#include "platform/Settings.h"

#include "TessalyCore/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace tessaly {

namespace {

QString keyOf(qint64 noteId) { return QString::number(noteId); }

// The stored object; none when the setting is missing or not an object.
std::optional<QJsonObject> storedObject(const Settings &settings)
{
    const std::optional<QString> text = settings.stringValue(QString::fromLatin1(ExportPaths::settingsKey));
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QString> ExportPaths::path(const Settings &settings, qint64 noteId)
{
    const std::optional<QJsonObject> object = storedObject(settings);
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(keyOf(noteId));
    // record() lets an empty string through, so an empty path counts as none here.
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

void ExportPaths::record(Settings &settings, qint64 noteId, const QString &path)
{
    const QString key = QString::fromLatin1(settingsKey);
    std::optional<QJsonObject> object = storedObject(settings);
    if (!object) {
        // A missing setting is started afresh in silence; a value that is there but can't be read
        // as an object is logged, because replacing it drops whatever it held.
        if (settings.contains(key))
            qCWarning(log::editorViewModel, "Replacing unreadable remembered export files (%s)", settingsKey);
        object = QJsonObject();
    }
    // An entry already held for this note is overwritten, so the latest path wins.
    object->insert(keyOf(noteId), path);
    // Entries that hold no path are of no use to anyone and are not kept.
    JsonWriter writer;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        if (it.value().isString())
            writer.add(it.key(), it.value().toString());
    }
    settings.setString(key, writer.toString());
}

} // namespace tessaly
