// Vault passes against their floor, the time to read and hash every file once
// on one thread: reconcile of 2,000 new files and of 2,000 unchanged notes,
// with the ledger of the files' texts as a window keeps it,
// and one watcher rescan of 5,000 files. Reconcile reads the new files and
// derives their items on the thread pool while the calling thread writes,
// so the calling thread's processor time is printed beside it. The
// reconcile of new files is then taken apart: deriving the items alone, and
// writing the notes into a fresh database with and without their item rows.
// Run by hand: build/bench/bench_vault [new]
// With "new", only the reconcile of new files, into fresh databases 20
// times: the part to profile.

#include "BenchSupport.h"

#include "editor/IdleHeapRelease.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "TessalyCore/PrefixMapping.h"
#include "vault/FileWatcher.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

QString noteText(int i)
{
    QString text = QStringLiteral("# Note %1\n").arg(i);
    for (int line = 0; line < 12; ++line)
        text += QStringLiteral("+ task %1 of note %2 with a few words\n- task %1\n! highlight %1\nplain line %1\n")
                    .arg(line)
                    .arg(i);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does.
    IdleHeapRelease::keepLargeBlocksInHeap();
    QCoreApplication app(argc, argv);
    const bool onlyNew = app.arguments().contains(QStringLiteral("new"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // Reconcile: 2,000 new files, then the same 2,000 unchanged.
    const QString vaultPath = dir.filePath(QStringLiteral("Vault"));
    QDir().mkpath(vaultPath);
    fillVault(vaultPath, 2000, noteText);
    std::vector<double> floors;
    for (int i = 0; i < 5; ++i)
        floors.push_back(vaultFloorMs(vaultPath));
    const double floor2000 = median(floors);

    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")));
    VaultManager vault(vaultPath, std::make_shared<WriteEchoTracker>());
    vault.ensureDirectories();
    // With the ledger of the files' texts, as a window reconciles.
    vault.setLedger(std::make_shared<NoteFileLedger>(db, vaultPath));
    VaultMigrator::ReconcileResult first;
    const double cpuBefore = threadCpuMs();
    const double newMs = millis([&] { first = VaultMigrator::reconcile(vault, db); });
    const double newCpuMs = threadCpuMs() - cpuBefore;
    std::vector<double> unchanged;
    VaultMigrator::ReconcileResult again;
    for (int i = 0; i < 5; ++i)
        unchanged.push_back(millis([&] { again = VaultMigrator::reconcile(vault, db); }));
    std::printf("reconcile 2000 new files:       %9.1f ms (added %lld)  floor %.1f ms  ratio %.1fx  "
                "calling thread busy %.1f ms\n",
                newMs, static_cast<long long>(first.added), floor2000, newMs / floor2000, newCpuMs);
    // The same again into fresh databases: one run swings with the machine.
    const auto intoFreshDatabases = [&](const QString &name, int count) {
        std::vector<double> runs;
        for (int i = 0; i < count; ++i) {
            AppDatabase empty(dir.filePath(name.arg(i)));
            vault.setLedger(std::make_shared<NoteFileLedger>(empty, vaultPath));
            runs.push_back(millis([&] { VaultMigrator::reconcile(vault, empty); }));
            vault.setLedger(nullptr);
        }
        return runs;
    };
    const std::vector<double> fresh = intoFreshDatabases(QStringLiteral("fresh%1.sqlite"), 5);
    if (onlyNew) {
        const std::vector<double> runs = intoFreshDatabases(QStringLiteral("only%1.sqlite"), 20);
        std::printf("  20 more into fresh databases: %9.1f ms median  ratio %.1fx\n", median(runs),
                    median(runs) / floor2000);
        return 0;
    }
    std::printf("  5 more into fresh databases:  %9.1f ms median (%.1f to %.1f)  ratio %.1fx\n", median(fresh),
                *std::min_element(fresh.begin(), fresh.end()), *std::max_element(fresh.begin(), fresh.end()),
                median(fresh) / floor2000);
    std::printf("reconcile 2000 unchanged notes: %9.1f ms (updated %lld) floor %.1f ms  ratio %.2fx\n",
                median(unchanged), static_cast<long long>(again.updated), floor2000, median(unchanged) / floor2000);

    // The parts of reconciling new files: the items derived on the thread
    // pool as reconcile does, then the same notes written 256 to a commit
    // into fresh databases, with their item rows and without.
    QList<AppDatabase::NoteWithItems> derived;
    for (int i = 0; i < 2000; ++i) {
        Note note(QStringLiteral("Note %1").arg(i));
        note.rawText = noteText(i);
        derived.append({note, {}});
    }
    SyncEngine engine(PrefixMapping::defaults());
    const double deriveMs = millis([&] {
        QtConcurrent::blockingMap(derived, [&](AppDatabase::NoteWithItems &entry) {
            entry.items = engine.sync(0, entry.note.rawText, {}, false, false).items;
        });
    });
    qsizetype rows = 0;
    for (const AppDatabase::NoteWithItems &entry : derived)
        rows += entry.items.size();
    const auto writeMs = [&](const QString &name, bool withItems) {
        AppDatabase fresh(dir.filePath(name));
        QList<AppDatabase::NoteWithItems> notes = derived;
        if (!withItems) {
            for (AppDatabase::NoteWithItems &entry : notes)
                entry.items.clear();
        }
        return millis([&] {
            for (qsizetype from = 0; from < notes.size(); from += 256) {
                QList<AppDatabase::NoteWithItems> batch = notes.mid(from, 256);
                fresh.saveNotesWithItems(batch);
            }
        });
    };
    const double withItemsMs = writeMs(QStringLiteral("items.sqlite"), true);
    const double notesOnlyMs = writeMs(QStringLiteral("notes.sqlite"), false);
    std::printf("  of which, apart: items derived %.1f ms; notes written with %lld item rows %.1f ms, "
                "without them %.1f ms\n",
                deriveMs, static_cast<long long>(rows), withItemsMs, notesOnlyMs);

    // Watcher: one rescan of 5,000 files, without and with a changed file.
    const QString watchPath = dir.filePath(QStringLiteral("Watched"));
    QDir().mkpath(watchPath);
    fillVault(watchPath, 5000, noteText);
    floors.clear();
    for (int i = 0; i < 5; ++i)
        floors.push_back(vaultFloorMs(watchPath));
    auto tracker = std::make_shared<WriteEchoTracker>();
    auto watcher = std::make_shared<FileWatcher>(watchPath, tracker);
    watcher->start();
    int batches = 0;
    QObject::connect(watcher.get(), &FileWatcher::onEvents, [&](const QList<FileWatcherEvent> &) { ++batches; });
    std::vector<double> quiet, changed;
    VaultManager watchedVault(watchPath, std::make_shared<WriteEchoTracker>());
    for (int i = 0; i < 9; ++i) {
        quiet.push_back(millis([&] { watcher->processChanges(); }));
        watchedVault.writeNote(QStringLiteral("Note %1").arg(i), QStringLiteral("changed by another program"));
        changed.push_back(millis([&] { watcher->processChanges(); }));
    }
    std::printf("rescan 5000 files, no change:   %9.2f ms  floor %.1f ms\n", median(quiet), median(floors));
    std::printf("rescan 5000 files, one changed: %9.2f ms  (%d batches)\n", median(changed), batches);
    watcher->stop();
    return 0;
}
