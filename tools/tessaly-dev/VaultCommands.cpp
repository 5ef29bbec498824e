// Vault commands: the file-name rule, watching a vault folder, writing a
// note file, and the reconcile and migrate passes against the database.

#include "DevCommand.h"

#include "browser/NoteListViewModel.h"
#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "export/URLActionHandler.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "platform/VaultConfiguration.h"
#include "shell/MainWindowController.h"
#include "storage/AppDatabase.h"
#include "vault/FileWatcher.h"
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

// A main window over the vault (chosen in the settings, reconciled, then
// watched) without drawing it: each batch of outside changes is printed as
// one JSON line once the keeper's queue has stored all it took from it,
// batches that arrived meanwhile in the same line. The title of the note it
// opened (whose outside changes wait for the user) is printed on standard
// error before "watching". With `typing`, each line on standard input is
// typed at the end of that note, as the user would while the window
// watches; with `twoWindows` too, a second window shows the same note, and
// the lines are typed into the two windows in turn.
int watchAsWindow(const QString &folder, double seconds, bool typing, bool twoWindows)
{
    Settings &settings = Settings::shared();
    settings.setData(VaultConfiguration::settingsKey, FolderBookmark::bookmarkData(folder));
    QuickCaptureService capture(settings, &AppDatabase::shared());
    URLActionHandler urlActions;
    MainWindowController window(AppDatabase::shared(), settings, capture, urlActions);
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
        keys = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(keys.get(), &QSocketNotifier::activated, [&, editors, lines = qint64(0)]() mutable {
            char buffer[4096];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (read <= 0) {
                keys->setEnabled(false);
                return;
            }
            input.append(buffer, read);
            for (qsizetype end; (end = input.indexOf('\n')) >= 0; input.remove(0, end + 1)) {
                EditorViewModel &editor = *editors[lines++ % editors.size()];
                editor.setText(editor.text() + QString::fromUtf8(input.left(end + 1)));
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
    const QString folder = existingFolder(args);
    args.finish();
    if (typing && !asWindow)
        throw UsageError(QStringLiteral("--type needs --window"));
    if (twoWindows && !typing)
        throw UsageError(QStringLiteral("--two-windows needs --type"));
    double seconds = -1;
    if (secondsText) {
        bool ok = false;
        seconds = secondsText->toDouble(&ok); // QString::toDouble ignores the locale
        if (!ok || seconds < 0)
            throw UsageError(QStringLiteral("--seconds needs a number of seconds"));
    }
    if (asWindow)
        return watchAsWindow(folder, seconds, typing, twoWindows);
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

// The text on standard input written as the editor writes a note's file.
// The folder must be there: an unmounted drive is not recreated. With
// --mark, "writing" and "written" lines on standard output enclose the write
// itself (from the file's opening to its rename), for a caller that times
// or interrupts just that.
int vaultWriteCommand(Args &args)
{
    const std::optional<QString> title = args.option(QStringLiteral("--title"));
    const bool mark = args.flag(QStringLiteral("--mark"));
    const QString folder = QFileInfo(args.positional(QStringLiteral("DIR"))).absoluteFilePath();
    args.finish();
    if (!title)
        throw UsageError(QStringLiteral("missing --title"));
    const QString text = readStdinText();
    if (!QFileInfo(folder).isDir())
        throw CommandFailure(QStringLiteral("not a folder: %1").arg(folder));
    VaultManager vault(folder, std::make_shared<WriteEchoTracker>());
    const auto say = [mark](const char *line) {
        if (mark) {
            std::fputs(line, stdout);
            std::fflush(stdout);
        }
    };
    say("writing\n");
    vault.writeNote(*title, text);
    say("written\n");
    return 0;
}

const CommandRegistrar vaultCommands{
    {QStringLiteral("file-name"), QStringLiteral("file-name  (each input line: its vault file name)"),
     fileNameCommand},
    {QStringLiteral("vault-watch"),
     QStringLiteral("vault-watch DIR [--seconds N] [--window [--type [--two-windows]]]  (each batch of outside "
                    "changes as one JSON line; with --window, once a main window over the vault has stored it; "
                    "with --type, each line on stdin typed at the end of the window's open note; with "
                    "--two-windows, that note is shown in a second window too, and the lines typed into the two "
                    "in turn)"),
     vaultWatchCommand},
    {QStringLiteral("vault-reconcile"),
     QStringLiteral("vault-reconcile DIR  (reconcile the vault into the database; prints the counts)"),
     vaultReconcileCommand},
    {QStringLiteral("vault-write"),
     QStringLiteral("vault-write DIR --title TITLE [--mark]  (the note text on stdin written to its vault file; "
                    "--mark: \"writing\" and \"written\" lines around the write)"),
     vaultWriteCommand},
    {QStringLiteral("vault-migrate"),
     QStringLiteral("vault-migrate DIR  (fill the vault from the database; prints the counts and errors)"),
     vaultMigrateCommand},
};

} // namespace
