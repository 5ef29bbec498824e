// What a write of a note's file through the door costs, by road: the swap
// (no other program holds the file), the in-place road (another program
// holds it open for appending, as a logger does: here a descriptor of this
// process, which refuses the read lease as well), and the link road of a
// file system that cannot swap names (as on FUSE). Notes of 100 KB, 1 MB
// and 2.5 MB (mixed lines, each three times on a line: within the limit on
// lines), each written ROUNDS times with the text
// changed by a line; the median, 95th percentile and longest write, in
// milliseconds, on the folder given (a temporary folder by default: run it
// on the disk the vault lives on). Run by hand:
//
//     build/bench/bench_door_write [ROUNDS] [FOLDER]

#include "BenchSupport.h"

#include "platform/Clock.h"
#include "storage/AppDatabase.h"
#include "vault/NoteFileDoor.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/door-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/door-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "door_write: no folder to write in\n");
        return 1;
    }
    const Clock &clock = Clock::system();
    AppDatabase database(dir.filePath(QStringLiteral("db.sqlite")), clock);
    const QString folder = dir.filePath(QStringLiteral("Vault"));
    QDir().mkpath(folder);
    VaultManager vault(folder, std::make_shared<WriteEchoTracker>());
    vault.setLedger(std::make_shared<NoteFileLedger>(database, folder));
    vault.ensureDirectories();

    const struct {
        const char *name;
        VaultFileSystem::Abilities abilities;
        bool held;
    } roads[] = {
        {"swap", {true, true}, false},
        {"in place", {true, true}, true},
        {"links (no swap)", {false, true}, false},
        {"in place, no swap", {false, true}, true},
    };
    std::printf("%d writes each; milliseconds: median / 95th / longest\n", rounds);
    for (const int kib : {100, 1024, 2560}) {
        QString text;
        for (const QString &line : mixedNoteLines(100000)) {
            if (text.size() >= kib * 1024)
                break;
            text += line + QLatin1Char(' ') + line + QLatin1Char(' ') + line + QLatin1Char('\n');
        }
        for (const auto &road : roads) {
            VaultFileSystem::setAbilities(road.abilities);
            const QString title = QStringLiteral("Note %1 %2").arg(kib).arg(QLatin1String(road.name));
            Note note(title, clock);
            note.rawText = text;
            database.saveNote(note);
            NoteFileDoor::write(database, vault, title, text);
            const QString path = vault.noteFilePath(title);
            const int held = road.held ? ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND) : -1;
            std::vector<double> times;
            bool failed = false;
            for (int round = 0; round < rounds; ++round) {
                const QString next = text + QStringLiteral("+ line %1\n").arg(round);
                times.push_back(millis([&] {
                    failed |= NoteFileDoor::write(database, vault, title, next).outcome
                        != NoteFileDoor::FileWrite::Outcome::written;
                }));
            }
            if (held >= 0)
                ::close(held);
            std::sort(times.begin(), times.end());
            std::printf("%5d KB  %-18s %7.1f / %7.1f / %7.1f%s\n", kib, road.name, median(times),
                        times[std::min<std::size_t>(times.size() - 1, times.size() * 95 / 100)], maximum(times),
                        failed ? "  (a write failed)" : "");
        }
    }
    VaultFileSystem::setAbilities({});
    return 0;
}
