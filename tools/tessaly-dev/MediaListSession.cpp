/*
 * Turns command-line options into a filled media browser model, and a single media item into JSON.
 * setUp checks the options, then gives the model its clock, sort mode and folders before any items
 * are loaded. The items come either from a JSON file through readRecords or from the model's own
 * load with the database. Search, orphan switch and selection follow, and one refresh closes the
 * sequence. Input that cannot be used ends in a UsageError.
 */
#include "MediaListSession.h"

#include "media/MediaExtensions.h"
#include "media/MediaLibrary.h"
#include "platform/AppPaths.h"
#include "storage/AppDatabase.h"

#include "TessalyCore/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly::dev {

namespace {

// Returns an empty string when the option is absent, which setUp turns into an empty QUrl.
QString folderOption(Args &args, const QString &name)
{
    const std::optional<QString> folder = args.option(name);
    if (!folder)
        return {};
    if (!QFileInfo(*folder).isDir())
        throw UsageError(QStringLiteral("%1: not a folder: %2").arg(name, *folder));
    return QFileInfo(*folder).absoluteFilePath();
}

// An absent or null value gives an invalid QDateTime, so that the caller can pick a fallback. A
// value of another type, such as the number 5, reads as an empty string and is refused.
QDateTime parsedDate(const QJsonValue &value, const QString &field)
{
    if (value.isUndefined() || value.isNull())
        return {};
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        throw UsageError(QStringLiteral("%1 is no ISO 8601 date: %2").arg(field, value.toString()));
    return date;
}

QList<MediaFileItem> readRecords(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("cannot read %1").arg(file));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    // A parse failure yields a null document, so this one check covers broken JSON as well as a
    // top-level object.
    if (!document.isArray())
        throw UsageError(QStringLiteral("%1 must hold a JSON array of items").arg(file));
    QList<MediaFileItem> items;
    for (const QJsonValue &value : document.array()) {
        // An element that is no object becomes an empty one and fails the filename check below.
        const QJsonObject object = value.toObject();
        MediaFileItem item;
        item.filename = object.value(QStringLiteral("filename")).toString();
        if (item.filename.isEmpty())
            throw UsageError(QStringLiteral("every item needs a \"filename\""));
        // photo.png without an id becomes media/photo.png, the same form that setUp builds for
        // --select.
        item.id = object.contains(QStringLiteral("id")) ? object.value(QStringLiteral("id")).toString()
                                                        : QStringLiteral("media/") + item.filename;
        item.path = object.value(QStringLiteral("path")).toString();
        // The size passes through a double, which is exact up to 2^53; a missing or non-numeric
        // size gives 0.
        item.fileSize = qint64(object.value(QStringLiteral("fileSize")).toDouble(0));
        // A given isVideo wins, even when false. Otherwise the lower-cased suffix decides, so
        // CLIP.MOV is looked up as mov.
        item.isVideo = object.contains(QStringLiteral("isVideo"))
            ? object.value(QStringLiteral("isVideo")).toBool()
            : videoExtensions().contains(QFileInfo(item.filename).suffix().toLower());
        const QDateTime created = parsedDate(object.value(QStringLiteral("createdDate")), QStringLiteral("createdDate"));
        item.createdDate = created.isValid() ? created : MediaFileItem::distantPast();
        const QDateTime modified =
            parsedDate(object.value(QStringLiteral("modifiedDate")), QStringLiteral("modifiedDate"));
        item.modifiedDate = modified.isValid() ? modified : MediaFileItem::distantPast();
        // Falls back to the creation date, already resolved above: with no dates at all, the three
        // are distantPast().
        const QDateTime added = parsedDate(object.value(QStringLiteral("addedDate")), QStringLiteral("addedDate"));
        item.addedDate = added.isValid() ? added : item.createdDate;
        for (const QJsonValue &note : object.value(QStringLiteral("referencingNotes")).toArray()) {
            item.referencingNotes.append({qint64(note.toObject().value(QStringLiteral("noteId")).toDouble()),
                                          note.toObject().value(QStringLiteral("noteTitle")).toString()});
        }
        items.append(std::move(item));
    }
    return items;
}

QString utcText(const QDateTime &date)
{
    // Converts before formatting, because the Z is merely appended: 09:08:07.500+02:00 becomes
    // 07:08:07.500Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace

void MediaListSession::setUp(Args &args)
{
    const QString vault = folderOption(args, QStringLiteral("--vault"));
    const QString external = folderOption(args, QStringLiteral("--external"));
    const std::optional<QString> records = args.option(QStringLiteral("--records"));
    const QString group = args.option(QStringLiteral("--group")).value_or(QStringLiteral("note"));
    const std::optional<QString> search = args.option(QStringLiteral("--search"));
    const bool orphaned = args.flag(QStringLiteral("--orphaned"));
    const std::optional<QString> select = args.option(QStringLiteral("--select"));
    deleteName = args.option(QStringLiteral("--delete"));
    const std::optional<QString> now = args.option(QStringLiteral("--now"));

    // The model gets a bare pointer while the session owns the clock; clock is declared before
    // model, so it is destroyed after it.
    if (now) {
        const QDateTime moment = QDateTime::fromString(*now, Qt::ISODateWithMs);
        if (!moment.isValid())
            throw UsageError(QStringLiteral("--now needs an ISO 8601 date: %1").arg(*now));
        clock = std::make_unique<ManualClock>(moment);
        model.setClock(clock.get());
    }
    if (group == QLatin1String("none"))
        model.setSortMode(std::nullopt);
    else if (group == QLatin1String("note"))
        model.setSortMode(MediaBrowserViewModel::SortMode::note);
    else if (group == QLatin1String("date"))
        model.setSortMode(MediaBrowserViewModel::SortMode::date);
    else if (group == QLatin1String("type"))
        model.setSortMode(MediaBrowserViewModel::SortMode::type);
    else
        throw UsageError(QStringLiteral("--group is one of none, note, date, type: %1").arg(group));

    // Both URLs are set even without an option, so that an earlier value does not stay active.
    // They must be in place before loadItems, which is handed only the database.
    setActiveVaultURL(vault.isEmpty() ? QUrl() : QUrl::fromLocalFile(vault));
    setActiveExternalMediaURL(external.isEmpty() ? QUrl() : QUrl::fromLocalFile(external));
    if (records) {
        model.setAllItems(readRecords(*records));
    } else {
        // Without a database file the load gets a null pointer. An opened database lives only to
        // the end of this block.
        std::unique_ptr<AppDatabase> database;
        if (QFileInfo::exists(AppPaths::databaseFile()))
            database = AppDatabase::openOrExit(AppPaths::databaseFile());
        model.loadItems(database.get());
    }
    // An empty --search still switches searching on.
    if (search) {
        model.setSearching(true);
        model.setSearchQuery(*search);
    }
    model.setShowOrphanedOnly(orphaned);
    if (select)
        model.setSelectedItemId(QStringLiteral("media/") + *select);
    // Comes last, so that the refresh sees the filters and the selection together.
    model.refreshItems();
}

QString mediaItemJson(const MediaFileItem &item)
{
    // Each note is already a JSON object, so the joined array goes in through addRaw; no notes
    // give [].
    QStringList notes;
    for (const ReferencingNote &note : item.referencingNotes)
        notes.append(JsonWriter().add(QStringLiteral("noteId"), note.noteId).add(QStringLiteral("noteTitle"), note.noteTitle).toString());
    return JsonWriter()
        .add(QStringLiteral("id"), item.id)
        .add(QStringLiteral("filename"), item.filename)
        .add(QStringLiteral("path"), item.path)
        .add(QStringLiteral("fileSize"), item.fileSize)
        .add(QStringLiteral("isVideo"), item.isVideo)
        .add(QStringLiteral("createdDate"), utcText(item.createdDate))
        .add(QStringLiteral("modifiedDate"), utcText(item.modifiedDate))
        .add(QStringLiteral("addedDate"), utcText(item.addedDate))
        .addRaw(QStringLiteral("referencingNotes"), QLatin1Char('[') + notes.join(QLatin1Char(',')) + QLatin1Char(']'))
        .toString();
}

} // namespace tessaly::dev
