// Another program rewrites every note file of a vault of 2,000 notes at
// once: how long the keeper's queue takes to store the changes, and the
// longest the main thread went without a turn of its event loop meanwhile
// (what a window would freeze for), and the longest of those stretches in
// the main thread's own processor time. Three rounds, each with new texts.
// Run by hand: build/bench/bench_vault_events

#include "BenchSupport.h"

#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/FileWatcherEvent.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultEventQueue.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

constexpr int noteCount = 2000;

QString noteText(int i, int round)
{
    QString text = QStringLiteral("# Note %1\n").arg(i);
    for (int line = 0; line < 12; ++line)
        text += QStringLiteral("+ task %1 of note %2 in round %3\n- task %1\nplain line %1\n")
                    .arg(line)
                    .arg(i)
                    .arg(round);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString vaultPath = dir.filePath(QStringLiteral("Vault"));
    QDir().mkpath(vaultPath);
    fillVault(vaultPath, noteCount, [](int i) { return noteText(i, 0); });
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    auto vault = std::make_shared<VaultManager>(vaultPath, std::make_shared<WriteEchoTracker>());
    vault->ensureDirectories();
    vault->setLedger(std::make_shared<NoteFileLedger>(db, vaultPath));
    VaultMigrator::reconcile(*vault, db);
    VaultKeeper keeper(db);
    keeper.setVault(vault);
    VaultEventQueue queue(keeper, vault, settings);

    std::vector<double> totals, stalls, busy;
    for (int round = 1; round <= 3; ++round) {
        QList<FileWatcherEvent> events;
        for (int i = 0; i < noteCount; ++i) {
            const QString title = QStringLiteral("Note %1").arg(i);
            QFile file(vault->noteFilePath(title));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            file.write(noteText(i, round).toUtf8());
            events.append(FileWatcherEvent::modified(vault->noteFilePath(title), title));
        }
        QElapsedTimer clock;
        clock.start();
        StallProbe probe;
        queue.handle(events);
        while (queue.hasQueued())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        totals.push_back(double(clock.nsecsElapsed()) / 1e6);
        stalls.push_back(probe.longest());
        busy.push_back(probe.longestBusy());
        const std::optional<Note> last = db.fetchNoteByTitle(QStringLiteral("Note %1").arg(noteCount - 1));
        if (!last || last->rawText != noteText(noteCount - 1, round)) {
            std::fprintf(stderr, "round %d: the changes were not stored\n", round);
            return 1;
        }
    }
    std::printf("%d changed files stored: median %.0f ms (%.0f / %.0f / %.0f); longest the event loop did not "
                "turn: median %.1f ms, worst %.1f ms; longest stretch of the main thread's own processor time %.1f ms\n",
                noteCount, median(totals), totals[0], totals[1], totals[2], median(stalls), maximum(stalls),
                maximum(busy));
    return 0;
}
