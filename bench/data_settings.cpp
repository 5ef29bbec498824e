// The Data settings' folder jobs and the disabled-types read. Run by hand
// with QT_QPA_PLATFORM=offscreen; everything happens in a temporary folder.
//
//  - migration of 5,000 notes of 2 KB plus 200 MB of media into an empty
//    folder, beside copying the same bytes file by file (the floor; target
//    within 2x);
//  - the media copy pass over 1,000 files;
//  - the longest stall of the main event loop while each job runs through
//    the model (target under 16 ms: the file work runs on a worker);
//  - listing a folder of 10,000 entries that are no media files (target
//    under 200 ms);
//  - loadDisabledPrefixes from 4 threads (target under 5 us a call).

#include "BenchSupport.h"

#include "media/MediaLibrary.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"
#include "storage/ItemSettings.h"
#include "settings/FolderJobRunner.h"
#include "settings/MediaFolderPass.h"
#include "settings/MediaStorageModel.h"
#include "settings/VaultSectionModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Files of `size` bytes named media-N.png.
void fillMedia(const QString &folder, int count, qsizetype size)
{
    QDir().mkpath(folder);
    QByteArray bytes(size, 'm');
    for (int i = 0; i < count; ++i) {
        bytes[0] = char(i);
        writeFile(QStringLiteral("%1/media-%2.png").arg(folder).arg(i), bytes);
    }
}

// Copies every file at the top of `from` (and of its "media" folder) into
// `to`: what `cp -r` does for these flat folders.
void copyFlat(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::copy(source.filePath(name), QDir(to).filePath(name));
    if (source.exists(QStringLiteral("media")))
        copyFlat(source.filePath(QStringLiteral("media")), QDir(to).filePath(QStringLiteral("media")));
}

// Runs `start` and the event loop until the runner is idle again; gives the
// longest the event loop went without turning meanwhile.
double longestStall(FolderJobRunner &runner, const std::function<void()> &start)
{
    StallProbe probe;
    start();
    while (runner.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return probe.longest();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    Settings settings(home.filePath(QStringLiteral("settings.json")));

    // ---- migration beside the floor ----
    AppDatabase database(home.filePath(QStringLiteral("db.sqlite")));
    {
        QList<AppDatabase::NoteWithItems> notes;
        for (int i = 0; i < 5000; ++i) {
            Note note(QStringLiteral("Note %1").arg(i));
            note.rawText = generatedNote(i, 2048);
            notes.push_back({note, {}});
        }
        database.saveNotesWithItems(notes);
    }
    fillMedia(internalMediaDirectory(), 100, 2 * 1024 * 1024);
    const double migration = millis([&] {
        VaultManager vault(home.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
        QDir().mkpath(vault.vaultPath());
        vault.ensureDirectories();
        VaultMigrator::migrate(vault, database);
    });
    const double floor = millis([&] { copyFlat(home.filePath(QStringLiteral("vault")), home.filePath(QStringLiteral("copy"))); });
    std::printf("migration of 5,000 notes of 2 KB + 200 MB media: %.0f ms; copying the same files: %.0f ms (%.2fx)\n",
                migration, floor, migration / floor);

    // ---- media copy pass ----
    const QString thousand = home.filePath(QStringLiteral("thousand"));
    fillMedia(thousand, 1000, 100 * 1024);
    MediaFolderPass::CopyCounts counts;
    QDir().mkpath(home.filePath(QStringLiteral("thousand-copy")));
    const double pass = millis([&] { counts = MediaFolderPass::copy(thousand, home.filePath(QStringLiteral("thousand-copy"))); });
    std::printf("media copy pass over 1,000 files of 100 KB: %.0f ms (%lld copied)\n", pass, qlonglong(counts.copied));
    const double presentPass = millis([&] { counts = MediaFolderPass::copy(thousand, home.filePath(QStringLiteral("thousand-copy"))); });
    std::printf("the same pass again, every file present and compared: %.0f ms (%lld present)\n", presentPass,
                qlonglong(counts.alreadyPresent));

    // ---- main-loop stalls while the jobs run through the models ----
    FolderJobRunner runner;
    VaultSectionModel vaultModel(settings, runner);
    vaultModel.setDatabase([&]() -> AppDatabase & { return database; });
    const QString stallVault = home.filePath(QStringLiteral("stall-vault"));
    QDir().mkpath(stallVault);
    vaultModel.setFolderChooser([&](auto done) {
        done(ExportSettingsModel::ChosenFolder{stallVault, FolderBookmark::bookmarkData(stallVault)});
    });
    std::printf("longest main-loop stall during the migration: %.1f ms\n",
                longestStall(runner, [&] { vaultModel.choose(); }));
    if (vaultModel.question())
        vaultModel.answerQuestion(false);

    MediaStorageModel mediaModel(settings, runner);
    mediaModel.setInternalFolder([&] { return thousand; });
    const QString external = home.filePath(QStringLiteral("external"));
    QDir().mkpath(external);
    mediaModel.setFolderChooser([&](auto done) {
        done(ExportSettingsModel::ChosenFolder{external, FolderBookmark::bookmarkData(external)});
    });
    std::printf("longest main-loop stall during the copy to an external folder: %.1f ms\n",
                longestStall(runner, [&] { mediaModel.chooseExternalFolder(); }));
    setActiveExternalMediaURL(QUrl::fromLocalFile(external));
    mediaModel.requestClear();
    std::printf("longest main-loop stall while clearing 1,000 verified files: %.1f ms\n",
                longestStall(runner, [&] { mediaModel.confirmClear(); }));

    // What the main thread does itself at the end of a job: one settings
    // write (the stored folder), synced to the disk.
    std::vector<double> writes;
    for (int i = 0; i < 9; ++i)
        writes.push_back(millis([&] { settings.setData(QStringLiteral("benchBookmark"), QByteArray::number(i)); }));
    std::printf("one settings write on the main thread (part of each stall above): median %.1f ms, longest %.1f ms\n",
                median(writes), maximum(writes));

    // ---- listing entries that are no media files ----
    const QString plain = home.filePath(QStringLiteral("plain"));
    QDir().mkpath(plain);
    for (int i = 0; i < 10000; ++i)
        writeFile(QStringLiteral("%1/file-%2.txt").arg(plain).arg(i), "x");
    std::vector<double> listings;
    for (int i = 0; i < 5; ++i)
        listings.push_back(millis([&] { MediaFolderPass::copy(plain, home.filePath(QStringLiteral("plain-copy"))); }));
    std::printf("copy pass over 10,000 entries that are no media files: median %.1f ms\n", median(listings));

    // ---- loadDisabledPrefixes from 4 threads ----
    settings.setString(QStringLiteral("disabledPrefixes"), QStringLiteral(R"(["code","math","table","timer"])"));
    constexpr int calls = 100000;
    std::atomic<qint64> total{0};
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    wall.start();
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            qint64 sum = 0;
            for (int i = 0; i < calls; ++i)
                sum += loadDisabledPrefixes(settings).size();
            total += sum;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const double us = double(wall.nsecsElapsed()) / 1e3 / calls;
    std::printf("loadDisabledPrefixes from 4 threads: %.2f us a call per thread (%lld types read)\n", us,
                qlonglong(total.load()));
    const double single = millis([&] {
        for (int i = 0; i < calls; ++i)
            loadDisabledPrefixes(settings);
    });
    std::printf("loadDisabledPrefixes on one thread: %.2f us a call\n", single * 1e3 / calls);
    return 0;
}
