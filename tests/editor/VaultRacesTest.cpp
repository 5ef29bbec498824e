// Seeded interleavings of the typist, the store passes, the delayed writes,
// the watcher's queue, the time-to-live sweep, the ways in (quick capture,
// links, the bus) and another program at the vault's edge (VaultRaces). A fixed set of seeds runs here, and the kept
// scripts below; bench/vault_races.sh runs any number of seeds through the
// same test:
//   TESSALY_RACE_SEEDS=FIRST:COUNT  the seeds to run in place of the fixed set
//   TESSALY_RACE_STEPS=N            steps of each run
//   TESSALY_RACE_LOG=1              print the steps of each failing run
//   TESSALY_RACE_SHRINK=1           print the fewest of them that still fail
// Each failing seed prints "race seed N failed", and replays exactly; its
// steps, printed, are a script that replays without the seed.

#include "VaultRaces.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <span>

using tessaly::test::VaultRaces;

namespace {

// The fixed set: the first 250 seeds, each 120 steps.
struct SeedRange {
    quint64 first = 1;
    quint64 count = 250;
};

SeedRange seedsToRun()
{
    SeedRange range;
    const QByteArray asked = qgetenv("TESSALY_RACE_SEEDS");
    if (const qsizetype colon = asked.indexOf(':'); colon > 0) {
        range.first = asked.left(colon).toULongLong();
        range.count = asked.mid(colon + 1).toULongLong();
    }
    return range;
}

// Interleavings a fault was found with, as the steps that show it: each
// runs as written, whatever the seeds pick as the code changes.
struct KeptScript {
    const char *name;
    const char *steps;
};

const KeptScript keptScripts[] = {
    // The write puts the other program's change back (a delayed write) or
    // keeps it aside, after comparing what it swapped out with what it read.
    {"another program appends while a delayed write compares", R"(
seam compared append
)"},
    // Kept aside, and the window's banner says so.
    {"another program replaces the file while Save compares", R"(
type 0 at 49
seam compared replace
save 0
)"},
    // The other program's new file under the name is never written over.
    {"another program makes the file again while a write fills its temporary file", R"(
outside replace Note 1.tessaly
outside rename Note 1.tessaly
seam temp recreate
)"},
    // Window 0's store of the text loaded is in flight when window 1 types
    // and saves: it stores nothing more, and the row keeps the key.
    {"an older store of the other window lands after a Save", R"(
show 1 1
wait 2.1
type 1 at 236
save 1
sync 0
)"},
    // The note is renamed as the run settles and its file is written under
    // that title while the other program renames it: the text kept aside
    // is named after the title the note had then, and holds its keys.
    {"a title held only while the run settles names the copy kept aside", R"(
type 0 at 348
save 0
seam compared rename
outside replace Note 1.tessaly
retitle 0
)"},
    // A note made from a file the other program renamed holds the keys the
    // file held, under any title it takes later, in its copies too.
    {"a note made from a renamed file keeps its keys when retitled", R"(
type 0 at 18
save 0
outside rename Note 1.tessaly
outside recreate Note 1.tessaly
rescan turn 0
show 1 10
retitle 1
seam compared append
)"},
    // Another program's change met a write of the note titled "Note 1" now
    // (made from a file it wrote), shown and told in window 1; the note
    // titled so before, shown in window 0, was not written: nothing to tell
    // there.
    {"a copy kept aside is told where its note is shown, not where an older note of the title is", R"(
outside delete Note 3.tessaly
outside rename Note 1.tessaly
outside recreate Note 3.tessaly
ttl 3
retitle 0
sweep
outside recreate Note 1.tessaly
rescan turn 0
show 1 12
seam read append
type 1 at 517
show 1 12
)"},
    // The file is deleted right after Save and made anew by another
    // program, and the window leaves before the watcher looks: the file
    // there then is not the one written, and the row's text is kept aside
    // before the note takes the other program's.
    {"the file saved is replaced by another program's before the window leaves", R"(
show 1 2
seam replaced delete
type 1 line at 538
save 1
outside recreate Note 2.tessaly
show 1 1
)"},
    // Another program deletes the shown note's file, the banner asks, and
    // the last window leaves the note unanswered: its file is written again
    // from the row.
    {"the last window leaves a note under the banner for its deleted file", R"(
outside delete Note 1.tessaly
rescan turn 0
show 0 2
)"},
    // Another program renames the note's file while its delayed write
    // waits: the note follows the name, the write finds it moved and is
    // asked again for the file the note has now.
    {"another program renames the file while its delayed write waits", R"(
type 0 at 5
wait 0.2
sync 0
wait 2.1
outside rename Note 1.tessaly
rescan turn 0
write
)"},
    // Window 0's job has synced and is about to store when window 1 types
    // and saves: the older text must not land after the newer one.
    {"a store past its last look lands after the other window's Save", R"(
show 1 1
split 0
type 0 at 3
wait 0.2
sync 0
type 1 at 9
save 1
sync 0
)"},
    // Window 0 stored the text it loaded, and its delayed write waits for
    // the writer thread when window 1 types and leaves the note (a flush
    // writes it at once): the older write must not land over the newer.
    {"a delayed write of one window lands after the other window's flush", R"(
show 1 1
wait 0.2
sync 0
wait 5.5
type 1 at 947
show 1 1
)"},
    // The same with Save, on a note made from a file another program made
    // anew.
    {"a delayed write of one window lands after the other window's Save", R"(
outside delete Note 3.tessaly
rescan turn 1
outside recreate Note 3.tessaly
outside rename Note 2.tessaly
rescan turn 1
show 1 11
show 0 11
wait 0.2
sync 1
wait 5.5
type 0 at 788
save 0
)"},
    // The window's flush finds the file deleted under its write, and another
    // program makes it anew before the write looks again; the window leaves
    // the note. The row's text, which the file never held, is kept aside
    // before the note takes the other program's.
    {"a file deleted and made anew under the write of a note its window leaves", R"(
type 0 at 3
seam temp delete
seam replaced recreate
show 0 2
rescan turn 0
)"},
    // Another program deletes the shown note's file, and the note is
    // retitled before the watcher tells: the report names a title no note
    // has, and the rename finds nothing to move. The banner must still ask.
    {"the shown note is retitled after its file was deleted, before the watcher told", R"(
show 1 1
type 0 at 776
show 0 1
outside delete Note 1.tessaly
retitle 0
wait 5.5
)"},
    // Another program moved the note's file away before the watcher
    // looked, and the window opens the note then: the file is one the note
    // had, gone, not a new note's to make; made anew, it would take the
    // keys into the file the other program puts under the name next.
    {"a note opened with its file moved away does not make the file anew", R"(
outside rename Note 2.tessaly
show 0 2
type 0 at 234
show 0 2
outside replace Note 2.tessaly
rescan turn 0
show 0 10
retitle 0
)"},
    // Another program renames the file while Save writes it: the write
    // finds it gone and writes nothing, Dismiss writes the old name anew,
    // and the note follows the renamed file, which must take the keys.
    {"the file a note follows after a rename during a write takes the row's text", R"(
seam temp rename
type 0 at 571
save 0
dismiss 0
)"},
    // Window 1 shows its note again under the banner for a file deleted
    // during a write; when it leaves, the write that keeps another
    // program's new file aside is told there: the banner stayed up.
    {"a note shown again keeps its banner", R"(
outside rename Note 3.tessaly
rescan turn 0
show 1 10
seam compared delete
type 1 at 86
show 1 10
seam compared recreate
show 1 1
)"},
    // Another road stores the row of a note two windows show: the window
    // that stores it takes the row and passes it on, and the other shows it
    // too; had it kept its older text, its flush would drop the key.
    {"a row another road stored reaches the window that follows", R"(
show 1 1
row 0
)"},
    // The same after the second window typed and stored: the first window
    // follows it now and leaves the row to it, raising no banner of its own.
    {"the window that follows leaves a row to the storing one", R"(
show 1 1
type 1 at 5
wait 0.2
sync 1
row 0
)"},
    // The window that follows shows its note again, its flush storing the
    // typed line while the storing window's own store still waits: that
    // window's delayed write must take the row's newest text, not the older
    // one it stored itself, and must not stop once its store is skipped.
    {"a flush of the window that follows leaves the storing window's write the row's text", R"(
show 1 2
wait 5.5
sync 1
show 0 2
type 1 line at 83
wait 0.2
show 0 2
)"},
    // Another program puts a text of its own in the file between the
    // delayed write and the flush of the window leaving the note: the
    // flush keeps it aside, and the window still showing the note tells.
    {"a text the flush keeps aside is told by the window that stays", R"(
show 1 1
type 1 line at 198
wait 1.1
seam compared rename
sync 1
seam read recreate
seam replaced replace
outside rename Note 1.tessaly
sweep
show 1 3
)"},
    // The last window leaves a note under the banner for its deleted file,
    // which another program has made anew by then: the watcher takes that
    // file's text for the note's, and the row's text goes aside first.
    {"a note left under the banner for a file made anew keeps its row's text", R"(
show 1 2
outside append Note 2.tessaly
rescan turn 1
type 1 at 894
dismiss 1
outside delete Note 2.tessaly
save 1
outside recreate Note 2.tessaly
show 1 1
)"},
    // The same with the file deleted and made anew while Save writes it.
    {"a file deleted and made anew under Save, then left under the banner", R"(
show 1 1
outside rename Note 3.tessaly
type 1 line at 831
rescan turn 5
show 1 10
seam compared delete
seam replaced recreate
save 0
show 0 10
)"},
    // Another program moves the note's file away before the watcher tells,
    // Save writes the file anew under the old name, and the other program
    // adds to that new file: the note follows the moved file, and the new
    // file, keys and all, makes a note of its own.
    {"a file made anew under a name another program moved the note's file from", R"(
show 1 1
seam replaced replace
outside replace Note 1.tessaly
rescan turn 5
outside rename Note 1.tessaly
type 0 line at 572
save 1
rescan turn 2
show 1 10
retitle 1
)"},
    // The note is retitled after another program deleted its file under
    // the banner; the last window leaves it unanswered, with the file made
    // anew under the new name: the banner on record must name that file.
    {"a banner on record follows its note to a new name after its file went", R"(
show 1 1
outside rename Note 3.tessaly
retitle 1
retitle 0
show 0 1
outside append Retitled 3.tessaly
rescan turn 5
outside delete Retitled 3.tessaly
show 1 10
seam compared delete
seam replaced recreate
save 0
rescan turn 5
show 0 10
)"},
    // The window that follows shows its retitled note again: the other
    // program moves the file away under its flush's write and makes it
    // anew with a text of its own, which is kept aside, and told.
    {"a text kept aside after a retitle is told by the window that stays", R"(
show 1 1
seam replaced recreate
type 1 at 132
retitle 1
sweep
seam temp rename
show 0 1
)"},
    // The note is retitled while its delayed write waits, and another
    // program renames the file under the old name meanwhile: the write,
    // skipped for the rename, is asked again under the note's name now.
    {"a delayed write skipped for a retitle is asked again", R"(
type 0 at 5
wait 0.2
sync 0
wait 2.1
retitle 0
outside rename Note 1.tessaly
rescan turn 0
)"},
    // The note is retitled in window 0, its file moved with it; another
    // program deletes the file right after window 1's flush swapped it:
    // window 0's flush finds it deleted under the new name, and asks,
    // rather than make it anew.
    {"a file deleted after a retitle stays deleted until a window asks", R"(
show 1 1
retitle 0
wait 0.45
seam swapped delete
show 1 1
show 0 1
)"},
    // The note's delayed write lands, and another program deletes the file
    // at once; window 1 then comes to the note, before the watcher looked,
    // its row newer than the file was: its flush finds the file deleted,
    // and asks, rather than make it anew.
    {"a window coming to a note whose file was just deleted does not make it anew", R"(
outside rename Note 1.tessaly
rescan turn 0
ttl 3
seam replaced delete
type 0 line at 750
wait 2.1
sync 0
sweep
show 1 1
type 0 at 767
show 1 1
)"},
    // Another program deletes the file both windows show; Save makes it
    // again with the note's text: the banners that said it was deleted go
    // down, and the delayed writes go on.
    {"Save makes the deleted file again: the banners go down", R"(
show 1 1
outside delete Note 1.tessaly
rescan turn 3
type 1 at 121
save 1
)"},
    // Another program moves the note's file out of the vault while the
    // delayed write swaps it, and back (mv: bytes, inode and times kept):
    // the write found it gone and the banner went up; the watcher looks at
    // the file again whatever its stamps say, the banner goes down and the
    // delayed writes go on.
    {"the file is moved away and back while the delayed write swaps it", R"(
type 0 at 5
wait 0.2
sync 0
wait 2.1
seam read away
write
outside back Note 1.tessaly
)"},
    // The same file back before the window takes the write's answer: no
    // banner, and the note's newest text is written.
    {"the file is back before the window takes the answer of a write that found it gone", R"(
type 0 at 5
wait 0.2
sync 0
wait 2.1
outside away Note 1.tessaly
seam ended back
write
)"},
    // Window 1 renames the note and saves; another program deletes the file
    // under its new name while the write swaps it. Window 0 opened the note
    // under its old name and never saw the file under the new one: its
    // Save finds it deleted, and asks, rather than make it anew.
    {"a window that did not see the rename of the note's file finds it deleted under the new name", R"(
show 1 1
retitle 1
seam swapped delete
save 1
save 0
)"},
    // The same window renames the note and shows it again, from a row read
    // before the flush that stored the rename: it opens the note under the
    // old name, where no file is, and the file under the new one is deleted
    // as the flush wrote it. Shown once more, its flush asks, rather than
    // make it anew.
    {"a window that opened the note under a title older than its flush finds its file deleted", R"(
seam swapped delete
show 0 2
retitle 0
show 0 2
show 0 2
)"},
    // Save under the banner for a deleted file meets another program's file
    // made anew there: that text is kept aside and the note's written. The
    // banner no longer says the file was deleted: it tells of the copy.
    {"Save under the banner for a deleted file keeps another program's new file aside", R"(
show 0 2
outside delete Note 2.tessaly
seam temp recreate
type 0 line at 773
rescan turn 0
save 0
)"},
    // The same with the new file already there when window 0 flushes what
    // it typed: the window that stays, which looked at the file when it was
    // gone, takes the answer and the banner for the copy, not the delete.
    {"a flush over another program's new file answers the other window's banner for the delete", R"(
show 1 1
outside delete Note 1.tessaly
rescan turn 0
outside recreate Note 1.tessaly
type 0 at 5
show 0 1
)"},
    // The same where window 0 took the banner from window 1 as it came to
    // the note, without looking at the file: its Save over the new file
    // answers window 1's banner for the delete all the same.
    {"a Save over another program's new file answers the banner a window took from another", R"(
show 1 3
outside delete Note 3.tessaly
rescan turn 3
show 0 3
type 1 at 926
outside recreate Note 3.tessaly
save 0
)"},
    // Dismiss writes over another program's text, and that program deletes
    // the file as the write fills its temporary file: the banner stays up,
    // about the delete now, and the delayed write after the next key
    // leaves the file deleted.
    {"a Dismiss whose write finds the file deleted keeps the banner up", R"(
show 0 2
outside rename Note 2.tessaly
rescan turn 0
outside append Moved 1.tessaly
rescan turn 0
seam temp delete
dismiss 0
type 0 at 5
wait 0.2
sync 0
wait 2.1
rescan turn 0
)"},
    // The last window leaves the note under the banner for its deleted
    // file, another program's new file there; that program deletes it
    // before the watcher's next scan, which never saw it: the watcher looks
    // at the name all the same, and the note, shown nowhere, goes to the
    // trash as for any delete, rather than stay live with no file.
    {"a file made anew under a note's name and deleted before any scan saw it", R"(
show 1 2
seam replaced recreate
seam temp delete
outside replace Note 2.tessaly
outside rename Note 2.tessaly
rescan turn 5
outside recreate Note 2.tessaly
show 1 1
outside delete Note 2.tessaly
)"},
    // Another program deletes the file of a note no window shows, and the
    // bus appends to the note before the watcher looks: the row takes the
    // key, the file stays deleted (the watcher's news then moves the note,
    // the key in its row, to the trash).
    {"an append to a note no window shows leaves its deleted file deleted", R"(
outside delete Note 3.tessaly
append bus 3
)"},
    // The same for a note the watcher made from another program's file:
    // the row holds a text the file never held; a window coming to the
    // note then knows the file was there all the same, and its write
    // leaves it deleted.
    {"a window coming to a note an append found without its file leaves it deleted", R"(
outside rename Note 2.tessaly
rescan turn 0
outside delete Moved 1.tessaly
append prepend 10
show 1 10
append bus 10
wait 2.1
write
)"},
    // Another road stores the row while window 1 has typing not stored:
    // that row is no store of the note's windows, whatever landed since
    // they loaded it, and the banner asks.
    {"a row another road stored under typing not stored raises the banner", R"(
type 0 at 26
show 1 1
type 1 at 330
wait 0.45
sync 1
type 1 line at 79
row 0
)"},
    // A delayed write waiting runs on a second thread while the bus's
    // append writes another note's file: it comes to the door only once
    // that write is over.
    {"a delayed write on a second thread waits for the write at the door", R"(
retitle 0
wait 5.5
seam read thread
append bus 2
)"},
};

} // namespace

TEST(VaultRaces, EveryKeyAndEveryOutsideWordOutlivesEveryInterleaving)
{
    const SeedRange seeds = seedsToRun();
    VaultRaces::Options options;
    if (const int steps = qEnvironmentVariableIntValue("TESSALY_RACE_STEPS"); steps > 0)
        options.steps = steps;
    const bool shrink = qEnvironmentVariableIntValue("TESSALY_RACE_SHRINK") != 0;
    options.keepLog = shrink || qEnvironmentVariableIntValue("TESSALY_RACE_LOG") != 0;
    int failed = 0;
    int seamHits = 0;
    for (quint64 seed = seeds.first; seed < seeds.first + seeds.count; ++seed) {
        const VaultRaces::Run run = VaultRaces::run(seed, options);
        seamHits += run.seamHits;
        if (run.findings.isEmpty())
            continue;
        ++failed;
        std::printf("race seed %llu failed\n", static_cast<unsigned long long>(seed));
        const QStringList steps = shrink ? VaultRaces::shortest(run.log, {}) : run.log;
        for (const QString &line : steps)
            std::printf("  step %s\n", qPrintable(line));
        ADD_FAILURE() << "seed " << seed << ":\n  " << qPrintable(run.findings.join(QStringLiteral("\n  ")));
    }
    std::printf("%llu interleavings of %d steps, %d with the other program inside a file write: %d failed\n",
                static_cast<unsigned long long>(seeds.count), options.steps, seamHits, failed);
}

TEST(VaultRaces, KeptInterleavingsHold)
{
    // A script of one's own, from a file, in place of the kept ones.
    const QString path = qEnvironmentVariable("TESSALY_RACE_SCRIPT");
    QFile file(path);
    const QByteArray own = !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const KeptScript ownScript{"from TESSALY_RACE_SCRIPT", own.constData()};
    const std::span<const KeptScript> scripts = path.isEmpty() ? std::span(keptScripts) : std::span(&ownScript, 1);
    VaultRaces::Options options;
    options.keepLog = qEnvironmentVariableIntValue("TESSALY_RACE_LOG") != 0;
    for (const KeptScript &script : scripts) {
        const VaultRaces::Run run = VaultRaces::replay(QString::fromUtf8(script.steps).split(QLatin1Char('\n')), options);
        if (run.findings.isEmpty())
            continue;
        std::printf("race script %s failed\n", script.name);
        for (const QString &line : run.log)
            std::printf("  step %s\n", qPrintable(line));
        ADD_FAILURE() << script.name << ":\n  " << qPrintable(run.findings.join(QStringLiteral("\n  ")));
    }
}

// A seed is the whole run: the same seed takes the same steps to the same
// findings, and its log, replayed as a script, takes them again.
TEST(VaultRaces, ASeedReplaysItsRunStepForStep)
{
    VaultRaces::Options options;
    options.keepLog = true;
    const VaultRaces::Run first = VaultRaces::run(7, options);
    const VaultRaces::Run again = VaultRaces::run(7, options);
    const VaultRaces::Run replayed = VaultRaces::replay(first.log, options);
    const auto lines = [](const QStringList &list) { return list.join(QLatin1Char('\n')).toStdString(); };
    ASSERT_FALSE(first.log.isEmpty());
    EXPECT_EQ(lines(first.log), lines(again.log));
    EXPECT_EQ(lines(first.findings), lines(again.findings));
    EXPECT_EQ(lines(first.log), lines(replayed.log));
    EXPECT_EQ(lines(first.findings), lines(replayed.findings));
    EXPECT_NE(lines(first.log), lines(VaultRaces::run(8, options).log));
}
