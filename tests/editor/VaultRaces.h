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
// note they went into (as the tools set a text, or through the view's report
// of its edit, as a window types), and another program, which appends to
// note files, replaces them by a rename, deletes, renames and re-creates them
// and writes their side files, also at chosen steps of a note-file write
// (the swap and the link steps among them, and, in scripts, once a delayed
// write ended before its window took the answer); scripts also move a file
// out of the vault and back (mv). The typist also answers a banner with
// Reload, undoes and redoes in a window's view (its history of the typed
// steps; a view with none asks another window's view of the note), and
// appends keys to notes through quick capture, a tessaly: link (appended
// or prepended) and the bus, each through its own code down to the keeper;
// another copy of the program stores a note's row. And a delayed write
// waiting may run on a second thread, as the keeper's writer thread runs
// it, at a step of a write of this one: the door lets one write in at a
// time, so the second comes to a step of its own only once the first is
// over (the run waits a moment for it, and finds it when it comes sooner).
// Which of the two then writes last is the threads' to decide: such a run
// may not replay step for step, and is judged by the checks that hold
// whatever the order.
//
// Each step is a line of a script ("type 0 at 3", "seam compared append",
// "outside rename Note 2.tessaly"; the log of a run prints them, lines
// starting with # say what followed); the seed picks the lines, and a script
// replays them without it, so an interleaving a fault was found with stays
// the same interleaving when the code changes.
//
// After the steps, no one types: the watcher reports and the stores and
// delayed writes run as their delays pass, nothing flushed and no banner
// answered. Then each window must show its note's row, the file of a shown
// note no banner asks about must hold that row, and no banner says the file
// was deleted while it is back at a text the note's row held. Then all goes quiet (each
// banner dismissed, each editor flushed) and the run checks what must hold
// whatever the order: each key is in the row of the note it went into (an
// appended key as a typed one), or in
// the copy kept aside of that note where another program's text took it over
// later, while no window showed it (a window asks first, and its answer keeps
// the typing); no key is in any other note (made at the start or during the
// run), its file or a copy kept of it; every word the other program wrote (and
// did not delete itself) is in a row, a file or a kept copy; every live note's
// file holds its row's text and every note file has its note; no row, file or
// editor holds a lone surrogate; a copy kept aside and purged from the trash
// once its time there was over counts as kept. A key undone (and not
// redone) is not expected, and is not back in its note's row unless that
// row took a text since that the windows did not make (a Reload, another
// program's text, another road's row); a key a way in refused is nowhere; a
// key another road stored under typing not stored may go by the user's
// answer; none of them is in another note. Along the way: a copy of
// another program's text kept aside for a note a window shows comes with
// that window's banner; a note's file another program deleted stays
// deleted until a window of the note told the user; Reload shows the file's
// text and stores it in the row (the note's keys the file lacks are the
// user's to drop); a row another road stored that no window of the note
// shows, under typing not stored, raises the banner; and no second writer
// comes to a step of its write while the first is at one.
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
    // Runs the steps of a script, one a line (blank lines and lines starting
    // with # skipped).
    static Run replay(const QStringList &script, const Options &options);
    // The fewest steps of a failing script that still fail, in their order:
    // for a script to keep.
    static QStringList shortest(const QStringList &script, const Options &options);
};

} // namespace tessaly::test
