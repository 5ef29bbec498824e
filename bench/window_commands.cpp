// The window's commands against their targets: a batch of 500 changed notes
// of 10 KB and one of 5,000 new notes from other programs, 500 notes of
// 10 KB changed by another thread in a vault the window watches, the import
// of a 5 MB Markdown file, printing a 5,000-line note to PDF and building
// the menu bar after a shortcut change. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_window_commands [watched]
// ("watched" runs only the watched vault.)

#include "BenchSupport.h"

#include "browser/NoteListViewModel.h"
#include "capture/QuickCaptureService.h"
#include "export/ExportService.h"
#include "export/URLActionHandler.h"
#include "keys/ShortcutStore.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "shell/AppCommands.h"
#include "shell/MainWindowController.h"
#include "shell/widgets/NotePrinter.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "themes/Theme.h"
#include "vault/FileWatcherEvent.h"
#include "vault/VaultEventQueue.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// Both figures are milliseconds, converted from QElapsedTimer nanoseconds by dividing by 1e6.
struct Drained {
    double total = 0;
    double longestBlock = 0;
};

// Hands the batch to the window's keeper and turns the event loop until its
// queue has stored all of it: the whole time, and the longest stretch in which
// the loop could not run anything else (measured by a zero-delay timer).
Drained drain(MainWindowController &window, const QList<FileWatcherEvent> &events)
{
    Drained result;
    QElapsedTimer total;
    QElapsedTimer sinceTurn;
    total.start();
    sinceTurn.start();
    QTimer turn;
    // Each timeout ends the stretch since the previous turn and starts the next. With turns 3, 40
    // and 5 ms apart, longestBlock ends at 40.
    QObject::connect(&turn, &QTimer::timeout, [&] {
        result.longestBlock = std::max(result.longestBlock, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    // An interval of 0 makes the timer due on every pass of the loop, so a long gap between two
    // timeouts means that something else held the thread.
    turn.start(0);
    VaultEventQueue &queue = *window.context().keeper().vaultEvents();
    queue.handle(events);
    // handle() runs before the loop can turn, so its duration is recorded by hand as a stretch of
    // its own. The restart after it keeps the first timeout from counting that time again.
    result.longestBlock = std::max(result.longestBlock, double(sinceTurn.nsecsElapsed()) / 1e6);
    sinceTurn.restart();
    // There is no time limit here: the function returns only once the queue reports that it is
    // empty.
    while (queue.hasQueued())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    result.total = double(total.nsecsElapsed()) / 1e6;
    return result;
}

// The same arguments give the same text, so watchedChanges can rebuild a note's expected content
// instead of keeping it. Whole pairs of lines are added until the size is reached, so the result
// may run past it: noteOfSize(0, 600) starts with 9 characters, adds 62 per pass and stops at 629.
// The text is plain ASCII, so characters and UTF-8 bytes agree.
QString noteOfSize(int i, int bytes)
{
    QString text = QStringLiteral("# Note %1\n").arg(i);
    while (text.size() < bytes)
        text += QStringLiteral("+ task %1 with a few more words to fill the line\n! highlight %1\n").arg(i);
    return text;
}

// Opening with WriteOnly alone truncates an existing file, so the new bytes replace the old text.
// The file is closed on return, before a caller hands over an event about it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A window loaded over a vault of 500 notes of 10 KB, "<name> 0" to
// "<name> 499".
struct VaultWindow {
    static constexpr int count = 500;

    // The window is made in the body, not in the initializer list, because the notes and the
    // bookmark must be in place before it loads.
    explicit VaultWindow(const QString &name)
        : settings(dir.filePath(QStringLiteral("settings.json")))
        , db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings)
        , files(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>())
        , capture(settings, &db)
    {
        QDir().mkpath(files.vaultPath());
        files.ensureDirectories();
        // Note i gets the text of number i. The benchmarks later write the text of i + 1, so each
        // of their writes is a real change.
        for (int i = 0; i < count; ++i)
            files.writeNote(QStringLiteral("%1 %2").arg(name).arg(i), noteOfSize(i, 10 * 1024));
        settings.setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(files.vaultPath()));
        window = std::make_unique<MainWindowController>(db, settings, capture, urlActions);
        window->load();
    }
    // closing() runs while the database, settings and the other members still exist; they are
    // destroyed only after this body.
    ~VaultWindow() { window->closing(); }

    // Declared first because the members below build their paths from it. It is also destroyed
    // last, so the folder is removed after the database and the window are gone.
    QTemporaryDir dir;
    Settings settings;
    AppDatabase db;
    VaultManager files;
    QuickCaptureService capture;
    URLActionHandler urlActions;
    // Declared last so that it is destroyed first, ahead of the objects its constructor was given.
    std::unique_ptr<MainWindowController> window;
};

// The events are built by hand and passed straight to the queue, so the clock starts at the
// hand-over and writing the files is not timed.
void vaultBatches()
{
    VaultWindow fixture(QStringLiteral("Changed"));
    MainWindowController &window = *fixture.window;
    VaultManager &files = fixture.files;

    QList<FileWatcherEvent> changed;
    for (int i = 0; i < VaultWindow::count; ++i) {
        const QString title = QStringLiteral("Changed %1").arg(i);
        writeFile(files.noteFilePath(title), noteOfSize(i + 1, 10 * 1024).toUtf8());
        changed.append(FileWatcherEvent::modified(files.noteFilePath(title), title));
    }
    const Drained changes = drain(window, changed);
    std::printf("500 changed notes of 10 KB: %.1f ms until all were stored, the event loop blocked %.1f ms at most "
                "(target 1000 ms)\n",
                changes.total, changes.longestBlock);

    // This batch goes to the same window, so its 5,000 notes join a vault that already holds the
    // 500 changed ones.
    QList<FileWatcherEvent> added;
    for (int i = 0; i < 5000; ++i) {
        const QString title = QStringLiteral("Added %1").arg(i);
        writeFile(files.noteFilePath(title), noteOfSize(i, 600).toUtf8());
        added.append(FileWatcherEvent::added(files.noteFilePath(title), title));
    }
    const Drained adds = drain(window, added);
    std::printf("5,000 added notes, one batch: %.1f ms until all were stored, the event loop blocked %.1f ms at most "
                "(target 100 ms)\n",
                adds.total, adds.longestBlock);
}

// 500 notes of 10 KB in a vault the window watches, each replaced whole by
// another thread as a sync client does; timed until the window has stored
// all of them, through the watcher's own delay and its batches.
void watchedChanges()
{
    constexpr int count = VaultWindow::count;
    VaultWindow fixture(QStringLiteral("Watched"));
    MainWindowController &window = *fixture.window;
    AppDatabase &db = fixture.db;
    // The first scan and anything the load wrote settle before the clock
    // starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // A set, so a title reported in two batches counts once towards the 500.
    QSet<QString> reported;
    int batches = 0;
    VaultKeeper &keeper = window.context().keeper();
    QObject::connect(&keeper, &VaultKeeper::vaultEventsReceived, [&](const QList<FileWatcherEvent> &events) {
        ++batches;
        for (const FileWatcherEvent &event : events)
            reported.insert(event.title);
    });
    // The texts are made before the clock starts, which leaves only file writing to the thread.
    QList<QPair<QString, QByteArray>> changes;
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("Watched %1").arg(i);
        changes.append({fixture.files.noteFilePath(title), noteOfSize(i + 1, 10 * 1024).toUtf8()});
    }

    bench::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> written{0};
    std::thread writer([&] {
        for (const auto &[path, bytes] : std::as_const(changes)) {
            // QSaveFile writes to a temporary file and commit() renames it over the note, so a
            // reader never sees half a text. Without the commit the old note stays.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                file.commit();
        }
        // Stored from the writer thread and read after join(), once the last write has finished.
        written = clock.nsecsElapsed();
    });
    // Both conditions matter: a title is reported when its event arrives, while its text may still
    // be queued. The 30-second limit ends a run in which a change was never reported, and the
    // stored count then shows the shortfall.
    while ((reported.size() < count || keeper.vaultEvents()->hasQueued()) && clock.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double done = double(clock.nsecsElapsed()) / 1e6;
    writer.join();
    const double lastWrite = double(written.load()) / 1e6;

    int stored = 0;
    const std::optional<qint64> open = window.noteList().selectedNoteId();
    for (const Note &listed : db.fetchNoteList()) {
        const std::optional<Note> note = db.fetchNote(*listed.id);
        // The selected note is left out, which is why the result is printed against count - 1, or
        // 499.
        if (!note || note->id == open)
            continue;
        // "Watched 12" gives 12, and its stored text must equal noteOfSize(13, 10240) in full to
        // add one.
        const int i = note->title.mid(QStringLiteral("Watched ").size()).toInt();
        stored += note->rawText == noteOfSize(i + 1, 10 * 1024);
    }
    std::printf("%d notes of 10 KB changed in a watched vault: written in %.1f ms, all stored %.1f ms after the first "
                "write (%.1f ms after the last, of which the watcher waits %.0f ms for quiet), %d batches; the event "
                "loop blocked %.1f ms at most (targets 1000 ms, 100 ms); %d of %d stored (the open note is only "
                "flagged)\n",
                count, lastWrite, done, done - lastWrite, MainWindowController::fileWatcherDelay * 1000, batches,
                probe.longest(), stored, count - 1);
}

void importAndPrint()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    QByteArray markdown;
    // Sections are added whole until the text reaches 5,242,880 bytes. Building and writing the
    // file stay outside the timed call.
    for (int i = 0; markdown.size() < 5 * 1024 * 1024; ++i)
        markdown += QStringLiteral("## Part %1\n\n- [ ] do thing %1\n> a quoted line with **bold** words\n\n").arg(i).toUtf8();
    const QString path = dir.filePath(QStringLiteral("Big.md"));
    writeFile(path, markdown);
    std::printf("import of a 5 MB Markdown file: %.1f ms (target 1000 ms)\n",
                millis([&] { ExportService::importNote(path, db); }));

    QString body;
    for (int i = 0; i < 5000; ++i)
        body += QStringLiteral("<p>line %1 of the note, with a few words</p>\n").arg(i);
    // The page is built before the timing, so the figure covers printToPdf alone.
    const QString page = NotePrinter::page(body, QStringLiteral("Long"), Theme::named({}));
    std::printf("print of a 5,000-line note to PDF: %.1f ms (target 3000 ms)\n",
                millis([&] { NotePrinter::printToPdf(page, dir.filePath(QStringLiteral("long.pdf"))); }));
}

void menuRebuild()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    ShortcutStore shortcuts(settings);
    WindowActions actions;
    actions.createNote = [] {};
    // The binding is changed once, before the clock starts; the timed part is only the builds that
    // follow.
    shortcuts.setBinding(KeyCombo{1, KeyCombo::command | KeyCombo::option}, AppAction::saveToFile);
    // One build is short, so 200 are timed together and averaged: 40 ms in total would print as
    // 0.200 ms.
    constexpr int rounds = 200;
    const double total = millis([&] {
        for (int i = 0; i < rounds; ++i)
            AppCommands::build({&actions, &shortcuts, &settings, false, {}, {}});
    });
    std::printf("menu model after a shortcut change: %.3f ms per build (target 5 ms)\n", total / rounds);
}

} // namespace

// The targets are only printed, never checked, so a slow run still returns 0. The watched vault
// goes first so that "watched" can stop right after it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    watchedChanges();
    if (argc > 1 && QByteArray(argv[1]) == "watched")
        return 0;
    menuRebuild();
    importAndPrint();
    vaultBatches();
    return 0;
}
