// Vault commands: the file-name rule, watching a vault folder, writing a
// note file, and the reconcile and migrate passes against the database.

#include "DevCommand.h"
#include "WindowTypist.h"

#include "browser/NoteListViewModel.h"
#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "export/AutomationService.h"
#include "export/TypeOptionsProvider.h"
#include "export/URLActionHandler.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "shell/MainWindowController.h"
#include "storage/AppDatabase.h"
#include "storage/ItemSettings.h"
#include "vault/FileWatcher.h"
#include "vault/NoteFileDoor.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultError.h"
#include "vault/VaultEventQueue.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/WindowContext.h"

#include "TessalyCore/JsonWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

int fileNameCommand(Args &args)
{
    args.finish();
    QString text = readStdinText();
    if (text.isEmpty())
        return 0;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    for (const QString &line : text.split(QLatin1Char('\n')))
        writeLine(VaultManager::fileName(line));
    return 0;
}

QString existingFolder(Args &args)
{
    const QString folder = args.positional(QStringLiteral("DIR"));
    if (!QFileInfo(folder).isDir())
        throw UsageError(QStringLiteral("not a folder: %1").arg(folder));
    return QFileInfo(folder).absoluteFilePath();
}

QString eventsJson(const QList<FileWatcherEvent> &events)
{
    QStringList objects;
    for (const FileWatcherEvent &event : events) {
        JsonWriter object;
        object.add(QStringLiteral("event"), event.kindName());
        if (event.kind != FileWatcherEvent::Kind::settingsChanged)
            object.add(QStringLiteral("title"), event.title).add(QStringLiteral("path"), event.path);
        objects.push_back(object.toString());
    }
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The program's other roads into the notes, driven inside a window's
// process as their callers drive them: the bus's AddTextToNote (the note's
// uuid looked up by its title, as a caller finds it), a tessaly: link, and
// quick capture (its target set to the note, its input typed and sent).
struct WindowRoads {
    AutomationService &bus;
    URLActionHandler &links;
    QuickCaptureService &capture;
};

// One answer line: {"answer":ID,"ok":true} or {"answer":ID,"ok":false,"error":...}.
void answer(const QString &id, bool ok, const QString &error = {})
{
    JsonWriter line;
    line.add(QStringLiteral("answer"), id).add(QStringLiteral("ok"), ok);
    if (!ok)
        line.add(QStringLiteral("error"), error);
    writeLine(line.toString());
    std::fflush(stdout);
}

// Runs one command line of `vault-watch --commands` (see its usage); a line
// that is none is answered on standard error and skipped.
void runWindowCommand(const QString &line, WindowTypist &typist, WindowRoads &roads)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    const QString &command = fields.first();
    const auto noteTitled = [](const QString &title) {
        return AppDatabase::shared().fetchNamedNote(std::nullopt, std::nullopt, title);
    };
    if (fields.size() == 2 && (command == QLatin1String("type") || command == QLatin1String("keys"))) {
        const QString typed = fields[1] + QLatin1Char('\n');
        command == QLatin1String("type") ? typist.typeLine(typed) : typist.typeKeys(typed);
    } else if (fields.size() == 4 && command == QLatin1String("bus")) {
        const std::optional<Note> note = noteTitled(fields[2]);
        if (!note) {
            answer(fields[1], false, QStringLiteral("no note titled ") + fields[2]);
            return;
        }
        roads.bus.call(QStringLiteral("AddTextToNote"), {note->uuid, fields[3], QString()},
                       [id = fields[1]](const AutomationService::Reply &reply) {
                           answer(id, !reply.isError(), reply.errorMessage);
                       });
    } else if (fields.size() == 3 && command == QLatin1String("link")) {
        const URLActionHandler::Outcome outcome = roads.links.handleURL(fields[2]);
        if (const std::optional<quint64> wait = outcome.waiting) {
            // Answered once the text waiting for the database lands or is
            // given up, as its sender's answer goes.
            auto *context = new QObject(&roads.links);
            QObject::connect(&roads.links, &URLActionHandler::waitEnded, context,
                             [context, wait, id = fields[1]](quint64 ended, bool stored, const QString &error) {
                                 if (ended != *wait)
                                     return;
                                 answer(id, stored, error);
                                 context->deleteLater();
                             });
            return;
        }
        answer(fields[1], outcome.result.has_value(), outcome.error.value_or(QStringLiteral("no action")));
    } else if (fields.size() == 4 && command == QLatin1String("capture")) {
        const std::optional<Note> note = noteTitled(fields[2]);
        if (!note) {
            answer(fields[1], false, QStringLiteral("no note titled ") + fields[2]);
            return;
        }
        roads.capture.setTargetNoteId(note->id);
        roads.capture.setInputText(fields[3]);
        answer(fields[1], roads.capture.submitInput(), QStringLiteral("not captured"));
    } else {
        std::fprintf(stderr, "unknown command: %s\n", qUtf8Printable(line));
    }
}

// A main window over the vault (chosen in the settings, reconciled, then
// watched) without drawing it: each batch of outside changes is printed as
// one JSON line once the keeper's queue has stored all it took from it,
// batches that arrived meanwhile in the same line. The title of the note it
// opened (whose outside changes wait for the user) is printed on standard
// error before "watching". With `typing`, each line on standard input is
// typed at the end of that note, as the user would while the window
// watches (WindowTypist: lines inserted there by other roads move the
// caret); with `twoWindows` too, a second window shows the same note, and
// the lines are typed into the two windows in turn. With `commands`, each
// line on standard input is a command instead (see the usage).
int watchAsWindow(const QString &folder, double seconds, bool typing, bool twoWindows, bool commands)
{
    Settings &settings = Settings::shared();
    settings.setData(VaultConfiguration::settingsKey, FolderBookmark::bookmarkData(folder));
    QuickCaptureService capture(settings, &AppDatabase::shared());
    URLActionHandler urlActions;
    urlActions.setCaptureService(&capture);
    MainWindowController window(AppDatabase::shared(), settings, capture, urlActions);
    AutomationService bus(AppDatabase::shared(), urlActions, [&settings] {
        return TypeOptionsProvider::Choices::load(settings, loadDisabledPrefixes(settings));
    });
    WindowRoads roads{bus, urlActions, capture};
    VaultKeeper &keeper = window.context().keeper();
    QList<FileWatcherEvent> taken;
    QObject::connect(&keeper, &VaultKeeper::vaultEventsReceived,
                     [&taken](const QList<FileWatcherEvent> &events) { taken += events; });
    QTimer stored;
    QObject::connect(&stored, &QTimer::timeout, [&] {
        const VaultEventQueue *queue = keeper.vaultEvents();
        if (taken.isEmpty() || (queue && queue->hasQueued()))
            return;
        writeLine(eventsJson(std::exchange(taken, {})));
        std::fflush(stdout);
    });
    stored.start(10);
    window.load();
    const std::optional<Note> open = window.currentNote();
    std::unique_ptr<MainWindowController> second;
    std::unique_ptr<WindowTypist> typist;
    std::unique_ptr<QSocketNotifier> keys;
    QByteArray input;
    if (typing) {
        QList<EditorViewModel *> editors{&window.editor()};
        if (twoWindows) {
            second = std::make_unique<MainWindowController>(AppDatabase::shared(), settings, capture, urlActions);
            second->load();
            if (open && open->id)
                second->noteList().setSelectedNoteId(open->id);
            editors.append(&second->editor());
        }
        // Each banner raised on the open note is told: a caller that leaves
        // the note alone counts false alarms.
        for (qsizetype i = 0; commands && i < editors.size(); ++i) {
            QObject::connect(editors[i], &EditorViewModel::externallyModifiedChanged, [i](bool raised) {
                if (!raised)
                    return;
                writeLine(JsonWriter().add(QStringLiteral("banner"), qint64(i + 1)).toString());
                std::fflush(stdout);
            });
        }
        typist = std::make_unique<WindowTypist>(editors, [commands](qint64 lines) {
            if (!commands)
                return;
            writeLine(JsonWriter().add(QStringLiteral("typed"), lines).toString());
            std::fflush(stdout);
        });
        keys = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(keys.get(), &QSocketNotifier::activated, [&] {
            char buffer[4096];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (read <= 0) {
                keys->setEnabled(false);
                return;
            }
            input.append(buffer, read);
            for (qsizetype end; (end = input.indexOf('\n')) >= 0; input.remove(0, end + 1)) {
                if (commands)
                    runWindowCommand(QString::fromUtf8(input.left(end)), *typist, roads);
                else
                    typist->typeLine(QString::fromUtf8(input.left(end + 1)));
            }
        });
    }
    std::fprintf(stderr, "open: %s\nwatching\n", open ? qUtf8Printable(open->title) : "");
    std::fflush(stderr);
    if (seconds >= 0)
        QTimer::singleShot(int(seconds * 1000), QCoreApplication::instance(), &QCoreApplication::quit);
    const int status = QCoreApplication::exec();
    if (second)
        second->closing();
    window.closing();
    return status;
}

// Prints each batch of outside changes as one JSON line. "watching" on
// standard error tells that the first scan is taken.
int vaultWatchCommand(Args &args)
{
    const std::optional<QString> secondsText = args.option(QStringLiteral("--seconds"));
    const bool asWindow = args.flag(QStringLiteral("--window"));
    const bool typing = args.flag(QStringLiteral("--type"));
    const bool twoWindows = args.flag(QStringLiteral("--two-windows"));
    const bool commands = args.flag(QStringLiteral("--commands"));
    const QString folder = existingFolder(args);
    args.finish();
    if (typing && !asWindow)
        throw UsageError(QStringLiteral("--type needs --window"));
    if (twoWindows && !typing)
        throw UsageError(QStringLiteral("--two-windows needs --type"));
    if (commands && !typing)
        throw UsageError(QStringLiteral("--commands needs --type"));
    double seconds = -1;
    if (secondsText) {
        bool ok = false;
        seconds = secondsText->toDouble(&ok); // QString::toDouble ignores the locale
        if (!ok || seconds < 0)
            throw UsageError(QStringLiteral("--seconds needs a number of seconds"));
    }
    if (asWindow)
        return watchAsWindow(folder, seconds, typing, twoWindows, commands);
    auto watcher = std::make_shared<FileWatcher>(folder, std::make_shared<WriteEchoTracker>());
    QObject::connect(watcher.get(), &FileWatcher::onEvents, [](const QList<FileWatcherEvent> &events) {
        writeLine(eventsJson(events));
        std::fflush(stdout);
    });
    watcher->start();
    std::fputs("watching\n", stderr);
    std::fflush(stderr);
    if (seconds >= 0)
        QTimer::singleShot(int(seconds * 1000), QCoreApplication::instance(), &QCoreApplication::quit);
    const int status = QCoreApplication::exec();
    watcher->stop();
    return status;
}

// The window's set-up: folders (a failure is ignored), then reconcile
// against the database in the data folder.
int vaultReconcileCommand(Args &args)
{
    const QString folder = existingFolder(args);
    args.finish();
    VaultManager vault(folder, std::make_shared<WriteEchoTracker>());
    // The window's record of what the program wrote to each file, without
    // which every text a newer file replaces would be kept in the trash.
    vault.setLedger(std::make_shared<NoteFileLedger>(AppDatabase::shared(), folder));
    try {
        vault.ensureDirectories();
    } catch (const VaultError &) {
    }
    const VaultMigrator::ReconcileResult result = VaultMigrator::reconcile(vault, AppDatabase::shared());
    writeLine(JsonWriter()
                  .add(QStringLiteral("added"), result.added)
                  .add(QStringLiteral("updated"), result.updated)
                  .add(QStringLiteral("deleted"), result.deleted)
                  .toString());
    return 0;
}

int vaultMigrateCommand(Args &args)
{
    const QString folder = existingFolder(args);
    args.finish();
    VaultManager vault(folder, std::make_shared<WriteEchoTracker>());
    const VaultMigrator::Result result = VaultMigrator::migrate(vault, AppDatabase::shared());
    writeLine(JsonWriter()
                  .add(QStringLiteral("notesWritten"), result.notesWritten)
                  .add(QStringLiteral("metaWritten"), result.metaWritten)
                  .add(QStringLiteral("mediaCopied"), result.mediaCopied)
                  .add(QStringLiteral("titleCollisions"), result.titleCollisions)
                  .addRaw(QStringLiteral("errors"), JsonWriter::array(result.errors))
                  .toString());
    return 0;
}

// The names --stop-at takes, one for each step of the door's write.
const std::pair<const char *, NoteFileWriteStep> writeStepNames[] = {
    {"read", NoteFileWriteStep::read},
    {"compared", NoteFileWriteStep::compared},
    {"temp-written", NoteFileWriteStep::tempWritten},
    {"held", NoteFileWriteStep::held},
    {"swapped", NoteFileWriteStep::swapped},
    {"swapped-out-read", NoteFileWriteStep::swappedOutRead},
    {"swapped-back", NoteFileWriteStep::swappedBack},
    {"in-place-copied", NoteFileWriteStep::inPlaceCopied},
    {"in-place-middle", NoteFileWriteStep::inPlaceMiddle},
    {"replaced", NoteFileWriteStep::replaced},
};

// The text on standard input written as the editor's asked write writes a
// note's file: through the door (NoteFileDoor), with the window's ledger,
// another program's text found there kept as a trashed copy first.
// The folder must be there: an unmounted drive is not recreated. With
// --mark, "writing" and "written" lines on standard output enclose the write
// itself (from the file's opening to its rename), for a caller that times
// or interrupts just that. With --stop-at STEP, the write stops after that
// step of the door's (NoteFileWriteStep), says "at STEP" on standard output
// and waits there to be killed; a write that does not reach it ends as ever.
// With --file-size-limit BYTES, no file grows past that size once the
// database is open (a full disk, for the crash tests).
int vaultWriteCommand(Args &args)
{
    const std::optional<QString> title = args.option(QStringLiteral("--title"));
    const bool mark = args.flag(QStringLiteral("--mark"));
    const std::optional<QString> stopAt = args.option(QStringLiteral("--stop-at"));
    const std::optional<QString> sizeLimit = args.option(QStringLiteral("--file-size-limit"));
    const QString folder = QFileInfo(args.positional(QStringLiteral("DIR"))).absoluteFilePath();
    args.finish();
    if (!title)
        throw UsageError(QStringLiteral("missing --title"));
    std::optional<NoteFileWriteStep> stop;
    for (const auto &[name, step] : writeStepNames) {
        if (stopAt == QLatin1String(name))
            stop = step;
    }
    if (stopAt && !stop)
        throw UsageError(QStringLiteral("no step of the door is named %1").arg(*stopAt));
    const QString text = readStdinText();
    if (!QFileInfo(folder).isDir())
        throw CommandFailure(QStringLiteral("not a folder: %1").arg(folder));
    bool limitOk = false;
    const qlonglong limit = sizeLimit ? sizeLimit->toLongLong(&limitOk) : 0;
    if (sizeLimit && (!limitOk || limit < 0))
        throw UsageError(QStringLiteral("--file-size-limit takes a number of bytes"));
    AppDatabase &database = AppDatabase::shared();
    VaultManager vault(folder, std::make_shared<WriteEchoTracker>());
    vault.setLedger(std::make_shared<NoteFileLedger>(database, folder));
    if (sizeLimit) {
        // A disk that fills up while the note is written, once the database
        // is open: no file of the process grows past the limit, and a write
        // beyond it fails with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit bound{};
        if (::getrlimit(RLIMIT_FSIZE, &bound) != 0)
            throw CommandFailure(QStringLiteral("the file size limit cannot be read"));
        bound.rlim_cur = rlim_t(limit);
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0)
            throw CommandFailure(QStringLiteral("the file size limit cannot be set"));
    }
    const auto say = [mark](const char *line) {
        if (mark) {
            std::fputs(line, stdout);
            std::fflush(stdout);
        }
    };
    if (stop) {
        NoteFileDoor::setWriteStepHook([&](NoteFileWriteStep step, const QString &) {
            if (step != *stop)
                return;
            std::printf("at %s\n", qUtf8Printable(*stopAt));
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    }
    say("writing\n");
    const NoteFileDoor::FileWrite written = NoteFileDoor::write(database, vault, *title, text);
    switch (written.outcome) {
    case NoteFileDoor::FileWrite::Outcome::written:
        break;
    case NoteFileDoor::FileWrite::Outcome::gone:
    case NoteFileDoor::FileWrite::Outcome::leftAlone:
        throw CommandFailure(QStringLiteral("another program deleted or changed %1 while it was written")
                                 .arg(vault.noteFilePath(*title)));
    case NoteFileDoor::FileWrite::Outcome::notKept:
    case NoteFileDoor::FileWrite::Outcome::failed:
        throw CommandFailure(written.what + QStringLiteral(": ") + written.reason);
    }
    say("written\n");
    return 0;
}

const CommandRegistrar vaultCommands{
    {QStringLiteral("file-name"), QStringLiteral("file-name  (each input line: its vault file name)"),
     fileNameCommand},
    {QStringLiteral("vault-watch"),
     QStringLiteral("vault-watch DIR [--seconds N] [--window [--type [--two-windows] [--commands]]]  (each batch "
                    "of outside changes as one JSON line; with --window, once a main window over the vault has "
                    "stored it; with --type, each line on stdin typed at the end of the window's open note; with "
                    "--two-windows, that note is shown in a second window too, and the lines typed into the two in "
                    "turn; with --commands, each line on stdin is a command, its fields split by tabs: "
                    "\"type TEXT\" types the line in one edit, \"keys TEXT\" key by key, back to back, each "
                    "answered {\"typed\":LINES} once typed; \"bus ID TITLE TEXT\" adds the text to the note "
                    "titled TITLE through the bus's AddTextToNote, \"link ID URL\" runs a tessaly: link, "
                    "\"capture ID TITLE TEXT\" captures the text into that note through quick capture, each "
                    "answered {\"answer\":ID,\"ok\":true} or {\"answer\":ID,\"ok\":false,\"error\":...}; a "
                    "banner raised on the open note prints {\"banner\":WINDOW})"),
     vaultWatchCommand},
    {QStringLiteral("vault-reconcile"),
     QStringLiteral("vault-reconcile DIR  (reconcile the vault into the database; prints the counts)"),
     vaultReconcileCommand},
    {QStringLiteral("vault-write"),
     QStringLiteral("vault-write DIR --title TITLE [--mark] [--stop-at STEP] [--file-size-limit BYTES]  (the note "
                    "text on stdin written to its vault file through the door; --mark: \"writing\" and \"written\" "
                    "lines around the write; --file-size-limit: no file grows past BYTES once the database is open; "
                    "--stop-at: \"at STEP\" printed after that step of the write (read, compared, temp-written, "
                    "held, swapped, swapped-out-read, swapped-back, in-place-copied, in-place-middle, replaced), "
                    "then it waits to be killed)"),
     vaultWriteCommand},
    {QStringLiteral("vault-migrate"),
     QStringLiteral("vault-migrate DIR  (fill the vault from the database; prints the counts and errors)"),
     vaultMigrateCommand},
};

} // namespace
