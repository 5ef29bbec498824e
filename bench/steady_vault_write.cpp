// The main thread's share of steady typing into a note of 50,000 mixed lines
// (about 1 MB) with a vault: first the pieces of one vault write of the
// note on their own, then keys 150 ms apart for 20 s into an editor model,
// with a probe on the event loop every 2 ms. Each time the probe waited
// longer than it asked is a stall of the main thread; the stalls in which
// the delayed vault write ran (forced by its longest wait while the typing
// goes on, then after the pause; the stall in which it began and the one
// in which it ended) are reported on their own. Run by hand:
// build/bench/bench_steady_vault_write [SECONDS]

#include "BenchSupport.h"

#include "editor/EditorViewModel.h"
#include "editor/IdleHeapRelease.h"

#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "storage/Hasher.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

void piece(const char *label, const std::function<void()> &work, int rounds = 10)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(millis(work));
    std::printf("  %-44s median %7.2f ms   longest %7.2f ms\n", label, median(times), maximum(times));
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does.
    IdleHeapRelease::keepLargeBlocksInHeap();
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;

    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    const QString vaultPath = dir.filePath(QStringLiteral("vault"));
    QDir(dir.path()).mkdir(QStringLiteral("vault"));
    auto vault = std::make_shared<VaultManager>(vaultPath, std::make_shared<WriteEchoTracker>());
    vault->setLedger(std::make_shared<NoteFileLedger>(db, vaultPath));
    vault->ensureDirectories();
    WindowContext context(db, settings);
    context.setVault(vault);

    const QString text = mixedNoteLines(50000).join(QLatin1Char('\n'));
    Note note(QStringLiteral("Long"));
    note.rawText = text;
    db.saveNote(note);
    vault->writeNote(note.title, text);
    const QString path = vault->noteFilePath(note.title);
    std::printf("a note of 50,000 mixed lines, %lld characters\n", qlonglong(text.size()));

    std::printf("the pieces of one vault write, on their own:\n");
    piece("the note's row read", [&] { db.fetchNote(*note.id); });
    QByteArray bytes;
    piece("the file read", [&] { bytes = *VaultFileSystem::readFileToCompare(path).bytes; });
    QString found;
    piece("its UTF-8 decoded", [&] { found = *VaultFileSystem::decodeUtf8(bytes); });
    piece("compared with the text written", [&] { volatile bool same = found == text; (void)same; });
    piece("hashed (the texts an editor stored)", [&] {
        Hasher hasher;
        hasher.addText(found);
        volatile quint64 hash = hasher.finalize();
        (void)hash;
    });
    piece("digested (the ledger)", [&] { NoteFileLedger::digest(found); });
    piece("encoded to UTF-8", [&] { volatile qsizetype size = text.toUtf8().size(); (void)size; });
    const QByteArray encoded = text.toUtf8();
    piece("written atomically (synced to disk)", [&] { AtomicFile::write(path, encoded); });
    piece("the door: check and write", [&] {
        context.keeper().writeNoteFile(note.title, text, [](const QString &) { return false; });
    });

    // Keys at the end of the note, as a typist adds a line.
    EditorViewModel editor(context);
    editor.loadNote(note);
    editor.flush();
    editor.setText(editor.text() + QStringLiteral("\n"));

    QElapsedTimer clock;
    clock.start();
    std::vector<double> stalls;
    std::vector<double> writeStalls;
    double lastTick = 0;
    bool wroteSinceTick = false;
    int writes = 0;
    bool syncEndedSinceTick = false;
    std::vector<double> syncStalls;
    QObject::connect(&editor, &EditorViewModel::syncPassFinished, [&] { syncEndedSinceTick = true; });
    QObject::connect(&editor, &EditorViewModel::vaultWriteFinished, [&] {
        wroteSinceTick = true;
        ++writes;
    });
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    // A write that began or ended since the last tick: the stall holds
    // what the main thread spent on it.
    bool writing = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        const double stall = now - lastTick - 2;
        stalls.push_back(stall);
        const bool began = editor.isVaultWriteRunning() && !writing;
        writing = editor.isVaultWriteRunning();
        if (std::exchange(wroteSinceTick, false) || began)
            writeStalls.push_back(stall);
        if (std::exchange(syncEndedSinceTick, false))
            syncStalls.push_back(stall);
        lastTick = now;
    });
    int key = 0;
    QTimer keys;
    keys.setTimerType(Qt::PreciseTimer);
    keys.setInterval(150);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        editor.setText(editor.text() + QChar(QLatin1Char('a' + key++ % 26)));
        if (key >= seconds * 1000 / 150) {
            keys.stop();
            // The pause at the end: the last sync, then its write.
            QTimer::singleShot(int((EditorViewModel::syncDelay + EditorViewModel::vaultWriteDelay) * 1000) + 3000,
                               &app, &QCoreApplication::quit);
        }
    });
    lastTick = double(clock.nsecsElapsed()) / 1e6;
    probe.start();
    keys.start();
    app.exec();

    std::printf("keys 150 ms apart for %d s (%d keys), then a pause: stalls of the main thread\n", seconds, key);
    std::printf("  every stall:        median %7.2f ms   p90 %7.2f ms   p99 %7.2f ms   longest %7.2f ms\n",
                median(stalls), percentile(stalls, 0.9), percentile(stalls, 0.99), maximum(stalls));
    std::printf("  with a vault write beginning or ending (%d writes):", writes);
    for (double stall : writeStalls)
        std::printf(" %.1f", stall);
    std::printf(" ms\n");
    std::printf("  with a sync job's end (%zu):", syncStalls.size());
    for (double stall : syncStalls)
        std::printf(" %.1f", stall);
    std::printf(" ms\n");
    std::printf("  the file holds the row's text: %s\n",
                VaultFileSystem::readFileToCompare(path).bytes == db.fetchNote(*note.id)->rawText.toUtf8() ? "yes"
                                                                                                          : "no");
    return 0;
}
