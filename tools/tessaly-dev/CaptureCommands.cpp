// Quick capture without its panel: the capture service set up as a main
// window sets it up, driven the way the panel's input zone, type buttons and
// drops drive it, over the real database, settings file and vault.

#include "DevCommand.h"
#include "RecordingNoteView.h"

#include "capture/CaptureLayout.h"
#include "capture/PanelDrop.h"
#include "capture/QuickCaptureService.h"
#include "database/DatabaseDate.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include "TessalyCore/JsonWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace tessaly::dev {
namespace {

// Sends one capture through a QuickCaptureService and prints the outcome as a JSON object; a
// second command prints the panel's layout from the settings alone. A capture first checks its
// options and reads its files and standard input, so that a usage error comes before the database
// is opened. Then the service gets its prefixes, vault, target and, if asked for, an editor, in
// that order. The input takes one of three ways: typed text, a drop on a type, or a drop on the
// panel. The result is gathered from the service, the recorded markups, the editor and the note
// read back.
enum class Mode { submit, typeClick, dropText, dropFiles, dropImage };

// "7" gives 7, "none" and "0" give no target, and "7a" is a usage error.
std::optional<qint64> targetOption(const QString &text)
{
    if (text == QLatin1String("none"))
        return std::nullopt;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--target: not a whole number or none: %1").arg(text));
    // As the service keeps it: 0 or less is no target.
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

QString capturedNoteJson(const std::optional<Note> &note)
{
    if (!note)
        return QStringLiteral("null");
    JsonWriter writer;
    writer.add(QStringLiteral("id"), note->id)
        .add(QStringLiteral("title"), note->title)
        .add(QStringLiteral("rawText"), note->rawText);
    // The key is written for a live note too, with null, so a reader can count on its being there.
    if (note->deletedAt)
        writer.add(QStringLiteral("deletedAt"), DatabaseDate::toText(*note->deletedAt));
    else
        writer.addNull(QStringLiteral("deletedAt"));
    return writer.toString();
}

int runCapture(Args &args)
{
    const std::optional<QString> target = args.option(QStringLiteral("--target"));
    const std::optional<QString> vaultDir = args.option(QStringLiteral("--vault"));
    const bool editorOpen = args.flag(QStringLiteral("--editor-open"));
    const std::optional<QString> typeName = args.option(QStringLiteral("--type"));
    const std::optional<QString> prefix = args.option(QStringLiteral("--prefix"));
    const bool dropText = args.flag(QStringLiteral("--drop-text"));
    const bool dropFiles = args.flag(QStringLiteral("--drop-files"));
    const std::optional<QString> dropImage = args.option(QStringLiteral("--drop-image"));
    // Words that belong to no option are collected as files whether or not --drop-files was given;
    // the check further down refuses them if it was not.
    QStringList files;
    while (const std::optional<QString> file = args.optionalPositional())
        files.push_back(*file);
    args.finish();

    // --prefix is left out of the count because it may go along with --drop-text. Its forbidden
    // partners are refused by the two checks that follow. --type with --drop-text counts 2 and
    // fails here.
    const int modes = int(typeName.has_value()) + int(dropText) + int(dropFiles) + int(dropImage.has_value());
    if (modes > 1)
        throw UsageError(QStringLiteral("give one of --type, --prefix, --drop-text, --drop-files, --drop-image"));
    if (typeName && prefix)
        throw UsageError(QStringLiteral("--type and --prefix exclude each other"));
    if ((dropFiles || dropImage) && prefix)
        throw UsageError(QStringLiteral("--prefix goes with a click or --drop-text"));
    // One comparison catches two mistakes: the flag without files (true and true) and files
    // without the flag (false and false). The second message may use files.first() because the
    // list cannot be empty in that case.
    if (dropFiles == files.isEmpty())
        throw UsageError(dropFiles ? QStringLiteral("--drop-files needs at least one file")
                                   : QStringLiteral("unexpected argument: %1").arg(files.first()));
    std::optional<ItemType> type;
    if (typeName) {
        type = ItemType::fromRawValue(*typeName);
        if (!type)
            throw UsageError(QStringLiteral("--type: no item type is named %1").arg(*typeName));
    }
    // The two levels tell three cases apart: an empty outer value means --target was not given and
    // the service keeps the target it has, an empty inner value means "none" and clears it, and a
    // number sets it.
    std::optional<std::optional<qint64>> targetId;
    if (target)
        targetId = targetOption(*target);
    QByteArray imageBytes;
    QString imageFormat;
    if (dropImage) {
        QFile file(*dropImage);
        if (!file.open(QIODevice::ReadOnly))
            throw UsageError(QStringLiteral("--drop-image: cannot read %1").arg(*dropImage));
        imageBytes = file.readAll();
        // The picture's format is taken from the file's suffix alone, in any case of letters:
        // "a.TIF" is offered as TIFF, and every other suffix as PNG, without looking at the bytes.
        const QString suffix = QFileInfo(*dropImage).suffix().toLower();
        imageFormat = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")
            ? QStringLiteral("image/tiff")
            : QStringLiteral("image/png");
    }
    if (vaultDir && !QFileInfo(*vaultDir).isDir())
        throw UsageError(QStringLiteral("--vault: not a folder: %1").arg(*vaultDir));
    // Standard input is read to its end in every mode, so a drop of files or of a picture also
    // needs it closed or redirected.
    const QByteArray input = readStdinBytes();
    const bool textMode = !dropText && !dropFiles && !dropImage;
    QString inputText;
    // Typed text is decoded by the same function that reads dropped text. It gives back an empty
    // string for bytes it cannot decode, so an empty result from input that was not empty is
    // reported, while truly empty input passes.
    if (textMode) {
        QMimeData check;
        check.setData(QStringLiteral("text/plain"), input);
        inputText = droppedText(check);
        if (inputText.isEmpty() && !input.isEmpty())
            throw UsageError(QStringLiteral("standard input is not valid UTF-8"));
    }

    Settings &settings = Settings::shared();
    auto db = AppDatabase::openOrExit(AppPaths::databaseFile());
    QuickCaptureService service(settings, db.get());
    service.setPrefixMapping(WindowContext::storedPrefixMapping(settings));
    // The keeper is the one belonging to this database, and it gets the vault before any capture
    // is made.
    const std::shared_ptr<VaultKeeper> keeper = VaultKeeper::of(*db);
    if (vaultDir)
        keeper->setVault(std::make_shared<VaultManager>(*vaultDir, std::make_shared<WriteEchoTracker>()));
    if (targetId)
        service.setTargetNoteId(*targetId);
    // A window's editor showing the target note takes the captures.
    std::optional<RecordingNoteView> editor;
    // The editor is opened on the target the service holds now, so the target has to be set first;
    // it may equally be the one already stored.
    if (editorOpen)
        editor.emplace(*keeper, service.targetNoteId());

    // The connection is made before the capture, because a markup announced earlier would be
    // missing from the output.
    QStringList markups;
    QObject::connect(&service, &QuickCaptureService::markupCaptured,
                     [&](const QString &markup) { markups.push_back(markup); });

    QMimeData data;
    // Text is offered to a drop only if there is some, so empty input gives a drop without a text
    // format rather than one with an empty text.
    if (!input.isEmpty() && !textMode)
        data.setData(QStringLiteral("text/plain"), input);
    if (textMode) {
        // The field is filled before the submit call, which takes its text from there. A type name
        // is turned into its prefix by the service's current mapping, so changed prefixes are
        // respected.
        service.setInputText(inputText);
        if (type)
            service.submitInputWithPrefix(type->prefix(service.prefixMapping()));
        else if (prefix)
            service.submitInputWithPrefix(*prefix);
        else
            service.submitInput();
    } else if (dropText && prefix) {
        performTypeDrop(data, *prefix, service);
    } else {
        // Files, a picture and --drop-text without a prefix all come this way. Relative paths are
        // made absolute first, since a file URL has no working folder to start from.
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.push_back(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (dropImage)
            data.setData(imageFormat, imageBytes);
        performPanelDrop(data, service);
        // A dropped picture is stored on the thread pool: its answer comes
        // through the event loop.
        while (service.waitingPlaces() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // The target is asked of the service again and the note read from the database after the
    // capture, so the output shows the state it left behind.
    std::optional<Note> note;
    if (service.targetNoteId())
        note = db->fetchNote(*service.targetNoteId());
    JsonWriter out;
    out.add(QStringLiteral("captures"), service.dropSuccessCount())
        .addRaw(QStringLiteral("markups"), JsonWriter::array(markups))
        .add(QStringLiteral("pendingInsertion"), editor ? editor->appended() : std::nullopt)
        .add(QStringLiteral("inputText"), service.inputText())
        .add(QStringLiteral("targetNoteId"), service.targetNoteId())
        .addRaw(QStringLiteral("note"), capturedNoteJson(note));
    writeLine(out.toString());
    return 0;
}

int runCaptureLayout(Args &args)
{
    args.finish();
    const Settings &settings = Settings::shared();
    const QList<CaptureItem> items = captureItems(settings, WindowContext::storedPrefixMapping(settings));
    QStringList rows;
    // The rows keep the grouping balancedRows gives, as an array of arrays: two rows of buttons
    // come out as [[...],[...]], each button an object with its id, prefix and label.
    for (const QList<CaptureItem> &row : balancedRows(items, 4)) {
        QStringList cells;
        for (const CaptureItem &item : row) {
            cells.push_back(JsonWriter()
                                .add(QStringLiteral("id"), item.id)
                                .add(QStringLiteral("prefix"), item.prefixChar)
                                .add(QStringLiteral("label"), item.label)
                                .toString());
        }
        rows.push_back(QLatin1Char('[') + cells.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    writeLine(JsonWriter()
                  .add(QStringLiteral("activeCount"), activeCaptureTypeCount(settings))
                  .add(QStringLiteral("height"), computePanelHeight(settings))
                  .addRaw(QStringLiteral("rows"), QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']'))
                  .toString());
    return 0;
}

// The usage shows --prefix twice because it works alone, for typed text, and together with
// --drop-text, which matches the checks in runCapture.
const CommandRegistrar captureCommands{
    {QStringLiteral("capture"),
     QStringLiteral("capture [--target ID|none] [--vault DIR] [--editor-open] [--type NAME | --prefix P | "
                    "--drop-text [--prefix P] | --drop-files PATH... | --drop-image FILE]\n"
                    "                         standard input as typed (or dropped) text -> the capture's outcome "
                    "as one JSON object"),
     runCapture},
    {QStringLiteral("capture-layout"),
     QStringLiteral("capture-layout         the capture panel's active type count, height and button rows"),
     runCaptureLayout},
};

} // namespace
} // namespace tessaly::dev
