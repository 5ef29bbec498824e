// The media library from the command line: resolving references, storing
// copies and downloads, content types, the name words, the media browser's
// list and thumbnails.

#include "DevCommand.h"
#include "MediaListSession.h"

#include "media/ImageCache.h"
#include "media/MediaError.h"
#include "media/MediaExtensions.h"
#include "media/MediaLibrary.h"
#include "media/MediaNameWords.h"
#include "media/MediaReferences.h"
#include "media/MediaStore.h"
#include "media/RemoteImageDownload.h"
#include "media/ThumbnailCache.h"

#include "TessalyCore/JsonWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// Rejects a path that is missing or is a file before it can become a media folder. The URL is
// built from the absolute path, so a relative argument counts from the working directory. The
// second argument only names the option or member in the error message.
QUrl folderUrl(const QString &folder, const QString &what)
{
    if (!QFileInfo(folder).isDir())
        throw UsageError(QStringLiteral("%1: not a folder: %2").arg(what, folder));
    return QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
}

// --vault (the folder passed to the functions), --active-vault and
// --external (the process-wide folders). Returns the passed vault.
QUrl readFolderOptions(Args &args)
{
    // Stays an empty URL when --vault is absent. The other two options are not returned: they
    // change process-wide state, and leaving one out keeps that state as it is.
    QUrl vault;
    if (const auto folder = args.option(QStringLiteral("--vault")))
        vault = folderUrl(*folder, QStringLiteral("--vault"));
    if (const auto folder = args.option(QStringLiteral("--active-vault")))
        setActiveVaultURL(folderUrl(*folder, QStringLiteral("--active-vault")));
    if (const auto folder = args.option(QStringLiteral("--external")))
        setActiveExternalMediaURL(folderUrl(*folder, QStringLiteral("--external")));
    return vault;
}

// A line's folder member: null clears, a text sets, absent keeps.
void applyFolderMember(const QJsonObject &line, const QString &name, const std::function<void(const QUrl &)> &set)
{
    // The presence test cannot be left to isNull(), which is false for an absent member. Such a
    // member would reach folderUrl() as an empty path and be refused instead of keeping the
    // folder.
    if (!line.contains(name))
        return;
    const QJsonValue value = line.value(name);
    // Null sets an empty URL. A value of another type, such as a number, turns into an empty text
    // and is rejected by folderUrl() as not a folder.
    if (value.isNull())
        set({});
    else
        set(folderUrl(value.toString(), name));
}

// Handles the lines in order, and the folders carry over: a folder set by one line also holds for
// the lines after it until another line changes it. Results are printed as they are made, so a bad
// line ends the command after the output of the lines before it.
int mediaResolve(Args &args)
{
    QUrl vault = readFolderOptions(args);
    args.finish();
    const QStringList lines = readStdinText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Also skips the empty piece that split() leaves after a final line feed.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error;
        // QJsonDocument expects an array or object at the top, so a bare string has to be wrapped:
        // "a.png" in quotes becomes an array of one string, which is then taken out again. Objects
        // go through the same way.
        const QJsonDocument document = QJsonDocument::fromJson("[" + line.toUtf8() + "]", &error);
        if (error.error != QJsonParseError::NoError)
            throw UsageError(QStringLiteral("not JSON: %1").arg(line));
        const QJsonValue value = document.array().first();
        QString reference;
        if (value.isString()) {
            reference = value.toString();
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            // A line without a reference gives an empty one and is still resolved and printed,
            // which lets a line change folders alone.
            reference = object.value(QStringLiteral("reference")).toString();
            // Folders are applied before anything is resolved, so they already count for the
            // reference on the same line.
            applyFolderMember(object, QStringLiteral("vault"), [&](const QUrl &url) { vault = url; });
            applyFolderMember(object, QStringLiteral("activeVault"), setActiveVaultURL);
            applyFolderMember(object, QStringLiteral("external"), setActiveExternalMediaURL);
        } else {
            throw UsageError(QStringLiteral("each line is a JSON string or object: %1").arg(line));
        }
        // Loaded with the same reference and vault as the path and source below. A null image
        // prints as null, any other as width and height, for example [640,480].
        const QImage image = cachedImage(reference, vault);
        writeLine(JsonWriter()
                      .add(QStringLiteral("path"), resolveMediaPath(reference, vault))
                      .add(QStringLiteral("source"), resolveImageSource(reference, vault))
                      .addRaw(QStringLiteral("alternates"), JsonWriter::array(alternateMediaReferences(reference)))
                      .addRaw(QStringLiteral("image"), image.isNull() ? QStringLiteral("null")
                                                                      : QStringLiteral("[%1,%2]")
                                                                            .arg(image.width())
                                                                            .arg(image.height()))
                      .toString());
    }
    return 0;
}

// Shared by mediaCopy() and mediaDownload(), so that both report a stored file in the same form.
void printReference(const QString &reference)
{
    writeLine(JsonWriter().add(QStringLiteral("reference"), reference).toString());
}

int mediaCopy(Args &args)
{
    const QString file = args.positional(QStringLiteral("FILE"));
    const QUrl vault = readFolderOptions(args);
    args.finish();
    // MediaError belongs to the media library; it is turned into the CommandFailure that the
    // commands here use for work that went wrong, with its message kept.
    try {
        printReference(copyMedia(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), vault));
    } catch (const MediaError &error) {
        throw CommandFailure(error.message());
    }
    return 0;
}

// The optional must hold a value, as it is read unchecked; both callers test it first. "30" gives
// 30, while "0", "-5", "1.5" and an empty text are usage errors.
qint64 positive(const std::optional<QString> &text, const QString &name)
{
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok || value <= 0)
        throw UsageError(QStringLiteral("%1 needs a whole number above 0: %2").arg(name, *text));
    return value;
}

// Turns the signal-driven download into a blocking command: it starts the download, runs the event
// loop until one of the two signals ends it, and then prints or throws. Limits not named in the
// options keep their defaults.
int mediaDownload(Args &args)
{
    const QUrl url(args.positional(QStringLiteral("URL")));
    const QUrl vault = readFolderOptions(args);
    RemoteImageDownload::Limits limits;
    if (const auto timeout = args.option(QStringLiteral("--timeout")))
        limits.timeout = std::chrono::seconds(positive(timeout, QStringLiteral("--timeout")));
    if (const auto maxBytes = args.option(QStringLiteral("--max-bytes")))
        limits.maxBytes = positive(maxBytes, QStringLiteral("--max-bytes"));
    args.finish();
    std::optional<QString> reference;
    QString failure;
    RemoteImageDownload *download = downloadRemoteImage(url, vault, limits);
    // Both handlers write to local variables by reference, which works because exec() returns
    // before those variables go out of scope. They only record the outcome; throwing is left until
    // the loop has ended, as Qt does not support exceptions passing out of a slot.
    QObject::connect(download, &RemoteImageDownload::finished, [&](const QString &stored) {
        reference = stored;
        QCoreApplication::exit();
    });
    QObject::connect(download, &RemoteImageDownload::failed, [&](const QString &message) {
        failure = message;
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    // Only the finished handler sets the reference, so an unset one means failure, with the
    // message stored by the other handler.
    if (!reference)
        throw CommandFailure(failure);
    printReference(*reference);
    return 0;
}

int mediaContentType(Args &args)
{
    args.finish();
    // Just the empty piece after the final line feed is removed. Empty lines inside the input
    // stay, and a type without a known extension prints an empty line, so output line n answers
    // input line n.
    QStringList lines = readStdinText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines))
        writeLine(extensionForContentType(line).value_or(QString()));
    return 0;
}

int mediaWords(Args &args)
{
    args.finish();
    for (const QString &word : mediaNameWords())
        writeLine(word);
    return 0;
}

// Prints one head object and then one object for each section. A deletion comes first, so the
// totals, counts and sections are read from the model after it.
int mediaList(Args &args)
{
    MediaListSession session;
    session.setUp(args);
    args.finish();
    MediaBrowserViewModel &model = session.model;
    // Has three states: unset when no deletion was asked for, and then the field is left out;
    // false when no item has that name; otherwise what deleteItem() returned.
    std::optional<bool> deleted;
    if (session.deleteName) {
        deleted = false;
        for (const MediaFileItem &item : model.allItems()) {
            if (item.filename == *session.deleteName) {
                deleted = model.deleteItem(item);
                // Leaving the loop at once matters: the deletion may change the list being walked,
                // and at most one item is to be deleted.
                break;
            }
        }
    }
    const MediaBrowserViewModel::SearchQuery query = model.parseSearchQuery();
    JsonWriter queryJson;
    // Anything that is set and not orphaned prints as referenced, so a further filter value would
    // need its own branch here.
    if (query.filter)
        queryJson.add(QStringLiteral("filter"), query.filter == MediaBrowserViewModel::SearchFilter::orphaned
                                                    ? QStringLiteral("orphaned")
                                                    : QStringLiteral("referenced"));
    else
        queryJson.addNull(QStringLiteral("filter"));
    queryJson.add(QStringLiteral("noteFilter"), query.noteFilter).add(QStringLiteral("text"), query.text);
    JsonWriter head;
    head.add(QStringLiteral("total"), qint64(model.allItems().size()))
        .add(QStringLiteral("shown"), qint64(model.sectionOrderedItems().size()))
        .add(QStringLiteral("totalSize"), model.totalSize())
        .add(QStringLiteral("totalSizeText"), model.totalSizeText())
        .add(QStringLiteral("countText"), model.countText())
        .addRaw(QStringLiteral("query"), queryJson.toString())
        .add(QStringLiteral("selected"), model.selectedItemId());
    if (deleted)
        head.add(QStringLiteral("deleted"), *deleted);
    writeLine(head.toString());
    for (const MediaSection &section : model.sections()) {
        QStringList items;
        for (const MediaFileItem &item : section.items)
            items.append(mediaItemJson(item));
        writeLine(JsonWriter()
                      .add(QStringLiteral("id"), section.id)
                      .add(QStringLiteral("title"), section.title)
                      .addRaw(QStringLiteral("items"), QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'))
                      .toString());
    }
    return 0;
}

int mediaThumbnail(Args &args)
{
    const QString path = QFileInfo(args.positional(QStringLiteral("PATH"))).absoluteFilePath();
    const bool video = args.flag(QStringLiteral("--video"));
    const std::optional<QString> png = args.option(QStringLiteral("--png"));
    args.finish();
    const QImage thumbnail = ThumbnailCache::shared().thumbnail(path, video).result();
    // The null check comes before the PNG is written, so a failed thumbnail leaves no output file.
    if (thumbnail.isNull())
        throw CommandFailure(QStringLiteral("no thumbnail for %1").arg(path));
    if (png) {
        // The format is named outright, so the suffix of the output name does not choose it:
        // out.jpg would still hold PNG data.
        QImageWriter writer(*png, "png");
        if (!writer.write(thumbnail))
            throw CommandFailure(QStringLiteral("cannot write %1: %2").arg(*png, writer.errorString()));
    }
    // Printed last, so this line also tells that the PNG, if one was asked for, has been written.
    writeLine(JsonWriter()
                  .add(QStringLiteral("width"), thumbnail.width())
                  .add(QStringLiteral("height"), thumbnail.height())
                  .toString());
    return 0;
}

// Has to stay above mediaCommands. Both are set up at program start in the order they are defined
// in this file, and the usage texts below read this string while they are being built.
const QString folderUsage = QStringLiteral("[--vault DIR] [--active-vault DIR] [--external DIR]");

const CommandRegistrar mediaCommands{
    {QStringLiteral("media-resolve"),
     QStringLiteral("media-resolve %1  (stdin: one reference per line, a JSON string or "
                    "{\"reference\",\"vault\",\"activeVault\",\"external\"})")
         .arg(folderUsage),
     mediaResolve, widgetApplication},
    {QStringLiteral("media-copy"), QStringLiteral("media-copy FILE %1").arg(folderUsage), mediaCopy},
    {QStringLiteral("media-download"),
     QStringLiteral("media-download URL %1 [--timeout SECONDS] [--max-bytes N]").arg(folderUsage), mediaDownload},
    {QStringLiteral("media-content-type"), QStringLiteral("media-content-type  (stdin: one Content-Type per line)"),
     mediaContentType},
    {QStringLiteral("media-words"), QStringLiteral("media-words"), mediaWords},
    {QStringLiteral("media-list"),
     QStringLiteral("media-list [--vault DIR] [--external DIR] [--records FILE] [--group none|note|date|type] "
                    "[--search QUERY] [--orphaned] [--select NAME] [--delete NAME] [--now DATE]"),
     mediaList},
    {QStringLiteral("media-thumbnail"), QStringLiteral("media-thumbnail PATH [--video] [--png OUT]"), mediaThumbnail,
     widgetApplication},
};

} // namespace
