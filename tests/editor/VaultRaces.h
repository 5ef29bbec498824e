#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

namespace tessaly::test {

// Seeded runs of everything that meets at a note's vault file, on manual time:
// the real keeper with its writer on a manual job runner, the editors of two
// windows (their sync jobs on manual runners, their waits on a manual clock),
// the watcher's queue fed by a watcher that rescans only when told, and the
// time-to-live sweep; beside them a typist, who types keys that each name the
// note they went into, and another program, which appends to note files,
// replaces them by a rename, deletes, renames and re-creates them and writes
// their side files. The seed picks every step and its order, also the step of
// a note-file write at which the other program acts, so that a run replays
// exactly.
//
// After the steps all goes quiet (the queue drained, each banner dismissed,
// each editor flushed), and the run checks what must hold whatever the order:
// every key typed and every word the other program wrote (and did not delete
// itself) is in a row, a file or a kept "(changed on disk)" copy; no key is in
// another note the typist made than the one it went into; every live note's
// file holds its row's text and every note file has its note; no row or file
// holds a lone surrogate.
class VaultRaces {
public:
    struct Options {
        int steps = 120;
        // Keep the step log of the run (for a replay).
        bool keepLog = false;
    };
    struct Run {
        quint64 seed = 0;
        int steps = 0;
        // Door writes during which the other program acted at one of the
        // write's steps.
        int seamHits = 0;
        // What did not hold; empty when all did.
        QStringList findings;
        QStringList log;
    };
    static Run run(quint64 seed, const Options &options);
    static Run run(quint64 seed) { return run(seed, Options{}); }
};

} // namespace tessaly::test
