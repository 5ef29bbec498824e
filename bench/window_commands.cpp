// The window's commands against their targets: a batch of 500 changed notes
// of 10 KB and one of 5,000 new notes from other programs, the import of a
// 5 MB Markdown file, printing a 5,000-line note to PDF and building the menu
// bar after a shortcut change. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_window_commands

#include "BenchSupport.h"

#include "capture/QuickCaptureService.h"
#include "export/ExportService.h"
#include "export/URLActionHandler.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "shell/AppCommands.h"
#include "shell/MainWindowController.h"
#include "shell/ShortcutStore.h"
#include "shell/widgets/NotePrinter.h"
#include "storage/AppDatabase.h"
#include "themes/Theme.h"
#include "vault/FileWatcherEvent.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

struct Drained {
    double total = 0;
    double longestBlock = 0;
};

// Hands the batch to the window and turns the event loop until the window
// has stored all of it: the whole time, and the longest stretch in which
// the loop could not run anything else (measured by a zero-delay timer).
Drained drain(MainWindowController &window, const QList<FileWatcherEvent> &events)
{
    Drained result;
    QElapsedTimer total;
    QElapsedTimer sinceTurn;
    total.start();
    sinceTurn.start();
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        result.longestBlock = std::max(result.longestBlock, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    turn.start(0);
    window.handleVaultEvents(events);
    result.longestBlock = std::max(result.longestBlock, double(sinceTurn.nsecsElapsed()) / 1e6);
    sinceTurn.restart();
    while (window.hasQueuedVaultEvents())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    result.total = double(total.nsecsElapsed()) / 1e6;
    return result;
}

QString noteOfSize(int i, int bytes)
{
    QString text = QStringLiteral("# Note %1\n").arg(i);
    while (text.size() < bytes)
        text += QStringLiteral("+ task %1 with a few more words to fill the line\n! highlight %1\n").arg(i);
    return text;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void vaultBatches()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    const QString vaultPath = dir.filePath(QStringLiteral("vault"));
    QDir().mkpath(vaultPath);
    VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
    files.ensureDirectories();
    for (int i = 0; i < 500; ++i)
        files.writeNote(QStringLiteral("Changed %1").arg(i), noteOfSize(i, 10 * 1024));
    settings.setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(vaultPath));
    QuickCaptureService capture(settings, &db);
    URLActionHandler urlActions;
    MainWindowController window(db, settings, capture, urlActions);
    window.load();

    QList<FileWatcherEvent> changed;
    for (int i = 0; i < 500; ++i) {
        const QString title = QStringLiteral("Changed %1").arg(i);
        writeFile(files.noteFilePath(title), noteOfSize(i + 1, 10 * 1024).toUtf8());
        changed.append(FileWatcherEvent::modified(files.noteFilePath(title), title));
    }
    const Drained changes = drain(window, changed);
    std::printf("500 changed notes of 10 KB: %.1f ms until all were stored, the event loop blocked %.1f ms at most "
                "(target 1000 ms)\n",
                changes.total, changes.longestBlock);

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
    window.closing();
}

void importAndPrint()
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    QByteArray markdown;
    for (int i = 0; markdown.size() < 5 * 1024 * 1024; ++i)
        markdown += QStringLiteral("## Part %1\n\n- [ ] do thing %1\n> a quoted line with **bold** words\n\n").arg(i).toUtf8();
    const QString path = dir.filePath(QStringLiteral("Big.md"));
    writeFile(path, markdown);
    std::printf("import of a 5 MB Markdown file: %.1f ms (target 1000 ms)\n",
                millis([&] { ExportService::importNote(path, db); }));

    QString body;
    for (int i = 0; i < 5000; ++i)
        body += QStringLiteral("<p>line %1 of the note, with a few words</p>\n").arg(i);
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
    shortcuts.setBinding(KeyCombo{1, KeyCombo::command | KeyCombo::option}, AppAction::saveToFile);
    constexpr int rounds = 200;
    const double total = millis([&] {
        for (int i = 0; i < rounds; ++i)
            AppCommands::build({&actions, &shortcuts, &settings, false, {}, {}});
    });
    std::printf("menu model after a shortcut change: %.3f ms per build (target 5 ms)\n", total / rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    menuRebuild();
    importAndPrint();
    vaultBatches();
    return 0;
}
