#include "vault/FileWatcher.h"
#include "vault/FolderNotifier.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultManager.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "LogCapture.h"
#include "TestFiles.h"

#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/TextLimit.h"

using namespace tessaly;

namespace tessaly {
// Readable failures: "modified A" rather than the event's bytes.
void PrintTo(const FileWatcherEvent &event, std::ostream *out)
{
    *out << event.kindName().toStdString() << ' ' << event.title.toStdString();
    if (!event.renamedFrom.isEmpty())
        *out << " (was " << event.renamedFrom.toStdString() << ')';
}
} // namespace tessaly

using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {

using Events = QList<FileWatcherEvent>;

struct WatcherFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<WriteEchoTracker> tracker = std::make_shared<WriteEchoTracker>();
    std::unique_ptr<VaultManager> vault;
    std::shared_ptr<FileWatcher> watcher;

    void SetUp() override
    {
        vault = std::make_unique<VaultManager>(dir.path(), tracker);
        vault->ensureDirectories();
    }
    void startWatcher(double debounce = 0.05)
    {
        watcher = std::make_shared<FileWatcher>(dir.path(), tracker, debounce);
        watcher->start();
    }
    QString at(const QString &name) const { return dir.filePath(name); }
    // Writes a file whole, through a rename: a rescan running meanwhile sees
    // it complete or not at all, never empty and then changed.
    void place(const QString &name, const QByteArray &bytes) const
    {
        const QString part = at(QLatin1Char('.') + name + QStringLiteral(".part"));
        writeFile(part, bytes);
        ASSERT_TRUE(QFile::rename(part, at(name))) << name.toStdString();
    }
    // `renamedFrom`: the name the file had, when the watcher saw it renamed.
    FileWatcherEvent added(const QString &title, const QString &renamedFrom = {}) const
    {
        return FileWatcherEvent::added(at(title + QStringLiteral(".tessaly")), title, renamedFrom);
    }
    FileWatcherEvent modified(const QString &title) const
    {
        return FileWatcherEvent::modified(at(title + QStringLiteral(".tessaly")), title);
    }
    FileWatcherEvent deleted(const QString &title) const
    {
        return FileWatcherEvent::deleted(at(title + QStringLiteral(".tessaly")), title);
    }
    // Runs a shell command in the vault folder: another program changing it.
    void shell(const QString &command) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0) << command.toStdString() << process.readAllStandardError().toStdString();
    }
    // The next batch, waiting for inotify and the debounce delay.
    static Events nextBatch(QSignalSpy &spy)
    {
        if (spy.isEmpty() && !spy.wait(10000))
            return {};
        return spy.takeFirst().at(0).value<Events>();
    }
    // The events of the batches up to the one that holds `last`, however
    // the changes were split into batches; empty when it never comes.
    static Events eventsUntil(QSignalSpy &spy, const FileWatcherEvent &last)
    {
        Events events;
        while (!events.contains(last)) {
            const Events batch = nextBatch(spy);
            if (batch.isEmpty())
                return {};
            events += batch;
        }
        return events;
    }
    static void expectNoDeletion(const Events &events)
    {
        for (const FileWatcherEvent &event : events)
            EXPECT_NE(event.kind, FileWatcherEvent::Kind::deleted) << event.title.toStdString();
    }
};

} // namespace

TEST_F(WatcherFixture, OtherProgramsChangesArriveAsBatches)
{
    writeFile(at(QStringLiteral("Existing.tessaly")), "old");
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);

    shell(QStringLiteral("printf 'hello' > New.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("New"))}));

    shell(QStringLiteral("printf 'replaced' > .part && mv .part Existing.tessaly")); // atomic replace
    EXPECT_EQ(nextBatch(spy), Events({modified(QStringLiteral("Existing"))}));

    shell(QStringLiteral("mv Existing.tessaly Renamed.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("Renamed"), QStringLiteral("Existing")),
                                      deleted(QStringLiteral("Existing"))}));

    // A file moved over a note keeps its own, older date: still a change.
    shell(QStringLiteral("printf 'older' > .old && touch -d '2001-01-01' .old && mv .old New.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({modified(QStringLiteral("New"))}));

    shell(QStringLiteral("rm Renamed.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({deleted(QStringLiteral("Renamed"))}));
    EXPECT_TRUE(spy.isEmpty());
}

// Files rewritten in place keep their inode: only their content, size and
// date change, and the folder's entries stay as they were.
TEST_F(WatcherFixture, FilesRewrittenInPlaceAreNoticed)
{
    shell(QStringLiteral("printf 'first\n' > Append.tessaly && printf 'aaaa' > Rewrite.tessaly && "
                         "touch -d '2001-01-01' Rewrite.tessaly && printf '{}' > .tessaly/settings.json && "
                         "printf old > Mine.tessaly"));
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);

    struct Case {
        const char *name;
        const char *command;    // another program writing in place
        const char *ownContent; // what the program itself wrote to Mine, if anything
        Events expected;
    };
    const Case cases[] = {
        {"append", "echo more >> Append.tessaly", nullptr, {modified(QStringLiteral("Append"))}},
        {"truncate and rewrite, same size, later date", "printf 'bbbb' > Rewrite.tessaly", nullptr,
         {modified(QStringLiteral("Rewrite"))}},
        {"settings rewritten in place", "printf '{\"z\":1}' > .tessaly/settings.json", nullptr,
         {FileWatcherEvent::settingsChanged()}},
        // The program's own write in place is an echo: only the marker shows.
        {"own write in place", "printf mine > Mine.tessaly; sleep 0.2; touch Marker.tessaly", "mine",
         {added(QStringLiteral("Marker"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownContent)
            tracker->record(at(QStringLiteral("Mine.tessaly")), QString::fromUtf8(c.ownContent));
        shell(QString::fromUtf8(c.command));
        EXPECT_EQ(nextBatch(spy), c.expected);
    }
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(WatcherFixture, OwnWritesAreNotReported)
{
    vault->writeNote(QStringLiteral("Mine"), QStringLiteral("first"));
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);

    vault->writeNote(QStringLiteral("Mine"), QStringLiteral("second"));
    vault->writeNote(QStringLiteral("Fresh: note"), QStringLiteral("new"));
    vault->writeSettings(VaultSettings::defaults());
    vault->renameNoteFile(QStringLiteral("Mine"), QStringLiteral("Mine"));
    // Whatever batches the writes start, only the other program's file shows.
    shell(QStringLiteral("sleep 0.2; touch Marker.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("Marker"))}));
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(WatcherFixture, OwnMovesToTheTrashAndRenamesAreNotReportedAsDeleted)
{
    // A deleted file deletes its note for good, trashed notes included: the
    // program's own moves must not come back as deletions.
    vault->writeNote(QStringLiteral("Old name"), QStringLiteral("renamed"));
    vault->writeNote(QStringLiteral("Binned"), QStringLiteral("trashed"));
    vault->writeNote(QStringLiteral("Removed"), QStringLiteral("removed"));
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);

    vault->renameNoteFile(QStringLiteral("Old name"), QStringLiteral("New name"));
    vault->moveToTrash(QStringLiteral("Binned"));
    shell(QStringLiteral("sleep 0.2; rm Removed.tessaly"));
    Events all;
    while (!all.contains(deleted(QStringLiteral("Removed")))) {
        const Events batch = nextBatch(spy);
        ASSERT_FALSE(batch.isEmpty());
        all += batch;
    }
    EXPECT_EQ(all, Events({added(QStringLiteral("New name"), QStringLiteral("Old name")),
                           deleted(QStringLiteral("Removed"))}));
}

TEST_F(WatcherFixture, SettingsFileChangesInEveryWay)
{
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    const Events settingsChanged{FileWatcherEvent::settingsChanged()};

    shell(QStringLiteral("printf '{}' > .tessaly/settings.json"));
    EXPECT_EQ(nextBatch(spy), settingsChanged);
    shell(QStringLiteral("printf '{\"a\":1}' > .tessaly/settings.json")); // in place
    EXPECT_EQ(nextBatch(spy), settingsChanged);
    shell(QStringLiteral("printf '{\"b\":2}' > .tessaly/new && mv .tessaly/new .tessaly/settings.json"));
    EXPECT_EQ(nextBatch(spy), settingsChanged);
    shell(QStringLiteral("printf '{\"c\":3}' > .tessaly/settings.json")); // in place, on the new file
    EXPECT_EQ(nextBatch(spy), settingsChanged);

    // A vanished settings file is no event.
    shell(QStringLiteral("rm .tessaly/settings.json; sleep 0.2; touch Marker.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("Marker"))}));
}

TEST_F(WatcherFixture, BurstGivesOneBatchAfterTheDelay)
{
    startWatcher(0.3);
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    shell(QStringLiteral("touch a.tessaly; sleep 0.1; touch b.tessaly; sleep 0.1; touch c.tessaly"));
    Events batch = nextBatch(spy);
    std::sort(batch.begin(), batch.end(), [](const auto &x, const auto &y) { return x.title < y.title; });
    EXPECT_EQ(batch, Events({added(QStringLiteral("a")), added(QStringLiteral("b")), added(QStringLiteral("c"))}));
}

TEST_F(WatcherFixture, OnlyTopLevelRegularNoteFilesCount)
{
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    shell(QStringLiteral("touch media/pic.tessaly .tessaly/meta/x.json .tessaly/trash/y.tessaly .hidden.tessaly "
                         "Upper.TESSALY notes.txt; mkdir Folder.tessaly; ln -s /etc/hostname Link.tessaly"));
    shell(QStringLiteral("sleep 0.2; touch Marker.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("Marker"))}));
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(WatcherFixture, RescanWithoutDifferenceStaysQuiet)
{
    writeFile(at(QStringLiteral("Kept.tessaly")), "kept");
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    watcher->processChanges(); // files present at start are never added
    writeFile(at(QStringLiteral("Brief.tessaly")), "there and gone");
    QFile::remove(at(QStringLiteral("Brief.tessaly")));
    watcher->processChanges();
    EXPECT_EQ(spy.count(), 0);
}


// The program's move away from a name covers the removal of its own file
// there, not of one another program put there after it.
TEST_F(WatcherFixture, AFileAnotherProgramPutWhereTheProgramMovedOneAwayIsReportedDeleted)
{
    ManualClock clock; // the echoes stay fresh throughout
    const auto echoes = std::make_shared<WriteEchoTracker>(clock);
    VaultManager files(dir.path(), echoes);
    for (const QString &title : {QStringLiteral("Plan"), QStringLiteral("Kept"), QStringLiteral("Also kept")})
        files.writeNote(title, title);
    watcher = std::make_shared<FileWatcher>(dir.path(), echoes, 3600);
    watcher->start();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    files.renameNoteFile(QStringLiteral("Plan"), QStringLiteral("Renamed"));
    writeFile(at(QStringLiteral("Plan.tessaly")), "theirs");
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    spy.clear();
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Plan.tessaly"))));
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({deleted(QStringLiteral("Plan"))}));
}

// A note file the program put there (written, or moved there) is the
// program's even when no scan saw it: another program deleting it before
// the next scan deleted a note's file, while the program's own move away
// deletes nothing.
TEST_F(WatcherFixture, AFileOfTheProgramsDeletedBeforeAnyScanSawItIsReportedDeleted)
{
    vault->writeNote(QStringLiteral("Kept"), QStringLiteral("kept"));
    vault->writeNote(QStringLiteral("Old name"), QStringLiteral("renamed"));
    // Notices never start a rescan here: each is asked for.
    startWatcher(3600);
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    vault->writeNote(QStringLiteral("Written"), QStringLiteral("new"));
    vault->renameNoteFile(QStringLiteral("Old name"), QStringLiteral("New name"));
    vault->writeNote(QStringLiteral("Passing"), QStringLiteral("mine"));
    vault->renameNoteFile(QStringLiteral("Passing"), QStringLiteral("Settled"));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Written.tessaly"))));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("New name.tessaly"))));
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    Events deletions = spy.takeFirst().at(0).value<Events>();
    deletions.removeIf([](const FileWatcherEvent &event) { return event.kind != FileWatcherEvent::Kind::deleted; });
    EXPECT_EQ(deletions, Events({deleted(QStringLiteral("New name")), deleted(QStringLiteral("Written"))}));
    // Told once.
    watcher->processChanges();
    EXPECT_EQ(spy.count(), 0);
}
// Another program moves a note's file out of the folder and back, bytes
// and all, right after the program wrote it: the file back is news to a
// window whose banner went up for the delete, echo of a write or not, also
// when no scan saw it away.
TEST_F(WatcherFixture, AFileMovedAwayAndBackIsReportedBack)
{
    // Echoes that never expire: the move back comes within the echo window
    // however slow the machine.
    const ManualClock clock(QDateTime::currentDateTimeUtc());
    tracker = std::make_shared<WriteEchoTracker>(clock);
    vault = std::make_unique<VaultManager>(dir.path(), tracker);
    vault->writeNote(QStringLiteral("Stays"), QStringLiteral("stays"));
    vault->writeNote(QStringLiteral("Moved"), QStringLiteral("mine"));
    // Notices never start a rescan here: each is asked for.
    startWatcher(3600);
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    QTemporaryDir away;
    const QString outside = away.filePath(QStringLiteral("Moved.tessaly"));

    ASSERT_TRUE(QFile::rename(at(QStringLiteral("Moved.tessaly")), outside));
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({deleted(QStringLiteral("Moved"))}));

    ASSERT_TRUE(QFile::rename(outside, at(QStringLiteral("Moved.tessaly"))));
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({added(QStringLiteral("Moved"))}));

    // Away and back between two scans, the file looks unchanged: a write
    // of the program that found it gone meanwhile has the next scan report
    // it all the same, once.
    ASSERT_TRUE(QFile::rename(at(QStringLiteral("Moved.tessaly")), outside));
    tracker->recordFoundGone(at(QStringLiteral("Moved.tessaly")));
    ASSERT_TRUE(QFile::rename(outside, at(QStringLiteral("Moved.tessaly"))));
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({modified(QStringLiteral("Moved"))}));
    watcher->processChanges();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(WatcherFixture, VanishedVaultIsNotReportedAsDeletedNotes)
{
    writeFile(at(QStringLiteral("One.tessaly")), "1");
    writeFile(at(QStringLiteral("Two.tessaly")), "2");
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    // An unmounted drive leaves an empty mount point behind.
    ASSERT_TRUE(QDir(at(QStringLiteral(".tessaly"))).removeRecursively());
    QFile::remove(at(QStringLiteral("One.tessaly")));
    QFile::remove(at(QStringLiteral("Two.tessaly")));
    watcher->processChanges();
    EXPECT_EQ(spy.count(), 0);
    // With its side folder back but still no note file: nothing deleted either.
    vault->ensureDirectories();
    watcher->processChanges();
    EXPECT_EQ(spy.count(), 0);

    // Back again: only real differences count.
    vault->ensureDirectories();
    writeFile(at(QStringLiteral("One.tessaly")), "1");
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    const Events batch = spy.takeFirst().at(0).value<Events>();
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0].kind, FileWatcherEvent::Kind::modified); // a new file where One was
    EXPECT_EQ(batch[1], deleted(QStringLiteral("Two")));
}

TEST_F(WatcherFixture, FileThatIsNotUtf8IsLeftUnreported)
{
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    writeFile(at(QStringLiteral("Latin.tessaly")), "caf\xe9");
    writeFile(at(QStringLiteral("Gone.tessaly")), "\xff\xfe");
    watcher->processChanges();
    EXPECT_EQ(spy.count(), 0);

    QFile::remove(at(QStringLiteral("Gone.tessaly"))); // never reported, so no deletion either
    QFile::remove(at(QStringLiteral("Latin.tessaly")));
    writeFile(at(QStringLiteral("Latin.tessaly")), "café"); // now it can be imported
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({added(QStringLiteral("Latin"))}));
}

TEST_F(WatcherFixture, FileOverTheSizeLimitIsSkippedAndLogged)
{
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    tessaly::test::LogCapture log(tessaly::log::vault());
    {
        QFile over(at(QStringLiteral("Huge.tessaly")));
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(VaultFileSystem::maximumFileSize + 1));
    }
    // Small, but a line more than the limit; one at the limit is taken.
    writeFile(at(QStringLiteral("Long.tessaly")), QByteArray("\n").repeated(TextLimit::maximumLines + 1));
    writeFile(at(QStringLiteral("Full.tessaly")), QByteArray("\n").repeated(TextLimit::maximumLines));
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({added(QStringLiteral("Full"))}));
    const QStringList lines = log.lines();
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()),
              (QSet<QString>{QStringLiteral("Skipped vault file larger than 4 MiB: ") + at(QStringLiteral("Huge.tessaly")),
                             QStringLiteral("Skipped vault file longer than 100,000 lines: ")
                                 + at(QStringLiteral("Long.tessaly"))}));
    EXPECT_EQ(log.lines().size(), 2);

    // Cut to a size it takes, it is a new note.
    {
        QFile cut(at(QStringLiteral("Huge.tessaly")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate) && cut.write("small") == 5);
    }
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({added(QStringLiteral("Huge"))}));
}

// A new name tells which file it was only when the file itself moved (its
// inode, size and date): a copy under a new name is another file, even when
// the old one goes in the same batch.
TEST_F(WatcherFixture, ANewNameSaysWhichFileItWasWhenTheFileMoved)
{
    const struct {
        const char *name;
        const char *command;
        Events expected;
    } cases[] = {
        {"moved", "mv One.tessaly Moved.tessaly",
         {added(QStringLiteral("Moved"), QStringLiteral("One")), deleted(QStringLiteral("One"))}},
        {"copied, then removed", "cp Two.tessaly Copied.tessaly && rm Two.tessaly",
         {added(QStringLiteral("Copied")), deleted(QStringLiteral("Two"))}},
        {"copied, the original kept", "cp Three.tessaly Copy.tessaly", {added(QStringLiteral("Copy"))}},
        {"moved, the old name written anew", "mv Four.tessaly Fourth.tessaly && printf anew > Four.tessaly",
         {added(QStringLiteral("Fourth"), QStringLiteral("Four")), modified(QStringLiteral("Four"))}},
        {"moved over another note's file", "mv Five.tessaly Six.tessaly",
         {modified(QStringLiteral("Six")), deleted(QStringLiteral("Five"))}},
    };
    for (const char *title : {"One", "Two", "Three", "Four", "Five", "Six"})
        writeFile(at(QString::fromLatin1(title) + QStringLiteral(".tessaly")), QByteArray("text of ") + title);
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell(QString::fromLatin1(c.command));
        Events batch = nextBatch(spy);
        // Within a group the order carries no meaning.
        std::sort(batch.begin(), batch.end(), [](const FileWatcherEvent &a, const FileWatcherEvent &b) {
            return std::pair(int(a.kind), a.title) < std::pair(int(b.kind), b.title);
        });
        EXPECT_EQ(batch, c.expected);
    }
    EXPECT_TRUE(spy.isEmpty());
}

// A note's file grown over the text limit by another program is reported
// changed, so that a window showing the note can say so at once; the
// program's own write of a note kept from before the limits on one line and
// on marks is not. A new file over the limit stays unreported (above).
TEST_F(WatcherFixture, ANoteFileChangedOverTheTextLimitIsReportedChanged)
{
    const QByteArray longLine = QByteArray("x").repeated(TextLimit::maximumLineBytes + 100);
    QByteArray marks("a");
    for (int i = 0; i < 40; ++i)
        marks += "\xcc\x81"; // U+0301 COMBINING ACUTE ACCENT
    for (const char *title : {"Line", "Marks", "Mine"})
        writeFile(at(QString::fromLatin1(title) + QStringLiteral(".tessaly")), "small");
    // Rescanned when the test says so.
    startWatcher(3600);
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    tessaly::test::LogCapture log(tessaly::log::vault());

    tracker->record(at(QStringLiteral("Mine.tessaly")), QString::fromUtf8(marks));
    writeFile(at(QStringLiteral("Mine.tessaly")), marks);
    writeFile(at(QStringLiteral("Line.tessaly")), longLine);
    writeFile(at(QStringLiteral("Marks.tessaly")), marks);
    watcher->processChanges();
    ASSERT_EQ(spy.count(), 1);
    Events batch = spy.takeFirst().at(0).value<Events>();
    std::sort(batch.begin(), batch.end(),
              [](const FileWatcherEvent &a, const FileWatcherEvent &b) { return a.title < b.title; });
    EXPECT_EQ(batch, Events({modified(QStringLiteral("Line")), modified(QStringLiteral("Marks"))}));
    // The queue reads a reported file and says why it skips it; the watcher
    // says nothing of it.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WatcherFixture, StopCancelsThePendingRescan)
{
    startWatcher();
    auto witness = std::make_shared<FileWatcher>(dir.path(), tracker, 0.2);
    witness->start();
    QSignalSpy stopped(watcher.get(), &FileWatcher::onEvents);
    QSignalSpy witnessed(witness.get(), &FileWatcher::onEvents);
    writeFile(at(QStringLiteral("Late.tessaly")), "late");
    watcher->scheduleDebounce();
    watcher->stop();
    ASSERT_TRUE(witnessed.wait(10000)); // the stopped watcher's delay is over too
    EXPECT_EQ(stopped.count(), 0);
    EXPECT_FALSE(watcher->isRunning());
}

// The rescan runs on a worker; its batch comes back on the watcher's thread.
// Rescans asked for meanwhile follow it, and one whose starting scan is no
// longer the last one (a rescan delivered since) delivers nothing: either
// would report a file twice. A delay far longer than the test keeps
// inotify's own rescans out.
TEST_F(WatcherFixture, BackgroundRescansDeliverOnTheWatchersThreadOneAtATime)
{
    startWatcher(600);
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    QThread *deliveredOn = nullptr;
    QObject::connect(watcher.get(), &FileWatcher::onEvents, watcher.get(), [&] { deliveredOn = QThread::currentThread(); });
    const auto titles = [](const Events &events) {
        QStringList names;
        for (const FileWatcherEvent &event : events)
            names.append(event.kindName() + QLatin1Char(' ') + event.title);
        names.sort();
        return names;
    };

    writeFile(at(QStringLiteral("A.tessaly")), "a");
    watcher->processChangesInBackground();
    EXPECT_TRUE(spy.isEmpty()); // not on this thread
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("A"))}));
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    writeFile(at(QStringLiteral("B.tessaly")), "b");
    watcher->processChangesInBackground();
    place(QStringLiteral("C.tessaly"), "c");
    watcher->processChangesInBackground(); // while the first one runs
    EXPECT_EQ(titles(eventsUntil(spy, added(QStringLiteral("C")))),
              titles({added(QStringLiteral("B")), added(QStringLiteral("C"))}));

    // A rescan on this thread overtakes the one on the worker.
    writeFile(at(QStringLiteral("D.tessaly")), "d");
    watcher->processChangesInBackground();
    watcher->processChanges();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({added(QStringLiteral("D"))}));

    // Batches come in order: one reporting B, C or D again would come first.
    writeFile(at(QStringLiteral("E.tessaly")), "e");
    watcher->processChangesInBackground();
    EXPECT_EQ(eventsUntil(spy, added(QStringLiteral("E"))), Events({added(QStringLiteral("E"))}));
    watcher->stop(); // the long delay's pending rescan holds it past the test
}

TEST_F(WatcherFixture, StopDuringABackgroundRescanDeliversNothing)
{
    startWatcher(600);
    QPointer<FileWatcher> alive(watcher.get());
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    writeFile(at(QStringLiteral("Late.tessaly")), "late");
    watcher->processChangesInBackground();
    watcher->stop();
    watcher.reset();
    EXPECT_FALSE(alive.isNull()); // the running rescan holds it
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(WatcherFixture, DroppedWatcherStillDeliversItsPendingBatch)
{
    startWatcher();
    QPointer<FileWatcher> alive(watcher.get());
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    writeFile(at(QStringLiteral("Pending.tessaly")), "x");
    watcher->scheduleDebounce();
    watcher.reset();
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.takeFirst().at(0).value<Events>(), Events({added(QStringLiteral("Pending"))}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
}

TEST_F(WatcherFixture, FolderThatCannotBeWatchedStaysSilent)
{
    auto silent = std::make_shared<FileWatcher>(at(QStringLiteral("missing")), tracker, 0.05);
    silent->start();
    EXPECT_TRUE(silent->isRunning());
    silent->start(); // a second start does nothing
    silent->stop();
    EXPECT_FALSE(silent->isRunning());
}

TEST_F(WatcherFixture, MostNoteFilesVanishingAtOnceIsNoDeletion)
{
    for (const char *name : {"N0", "N1", "N2", "N3"})
        writeFile(at(QString::fromLatin1(name) + QStringLiteral(".tessaly")), name);
    startWatcher();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    // A sync client that is still downloading, a drive mounted over a
    // folder that got one new note: only the new file is reported.
    shell(QStringLiteral("rm N0.tessaly N1.tessaly N2.tessaly; printf new > New.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({added(QStringLiteral("New"))}));

    // The files back: changed ones at most, never a deletion.
    shell(QStringLiteral("printf N0 > N0.tessaly; printf N1 > N1.tessaly; printf N2 > N2.tessaly; "
                         "printf 3 > N3.tessaly; printf x > Marker.tessaly"));
    const Events back = eventsUntil(spy, added(QStringLiteral("Marker")));
    ASSERT_FALSE(back.isEmpty());
    expectNoDeletion(back);

    // Fewer than half, and a single file, are deletions as ever.
    shell(QStringLiteral("rm N3.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({deleted(QStringLiteral("N3"))}));
}

// inotify follows the folder, not its path: the watcher checks the path and
// watches the folder found there now.
TEST_F(WatcherFixture, WatcherFollowsItsPath)
{
    const QString vaultDir = at(QStringLiteral("V"));
    shell(QStringLiteral("mkdir -p V/.tessaly && printf a > V/A.tessaly && printf b > V/B.tessaly"));
    watcher = std::make_shared<FileWatcher>(vaultDir, tracker, 0.05, 0.1);
    watcher->start();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    const auto inVault = [&](const QString &title) {
        return FileWatcherEvent::added(vaultDir + QLatin1Char('/') + title + QStringLiteral(".tessaly"), title);
    };

    // Removed, then back (restored from a backup) with one note more.
    shell(QStringLiteral("rm -rf V; sleep 0.3; mkdir -p V/.tessaly && printf a > V/A.tessaly && "
                         "printf b > V/B.tessaly && printf new > V/New.tessaly"));
    const Events back = eventsUntil(spy, inVault(QStringLiteral("New")));
    ASSERT_FALSE(back.isEmpty());
    expectNoDeletion(back);
    // The new folder itself is watched, not only polled.
    shell(QStringLiteral("printf 2 > V/Second.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({inVault(QStringLiteral("Second"))}));

    // Renamed away and another folder moved in at once.
    shell(QStringLiteral("mv V Away && mkdir -p V/.tessaly && cp Away/*.tessaly V/ && printf 3 > V/Third.tessaly"));
    const Events moved = eventsUntil(spy, inVault(QStringLiteral("Third")));
    ASSERT_FALSE(moved.isEmpty());
    expectNoDeletion(moved);
    shell(QStringLiteral("printf 4 > Away/Gone.tessaly; printf 4 > V/Fourth.tessaly"));
    EXPECT_EQ(nextBatch(spy), Events({inVault(QStringLiteral("Fourth"))}));
}

TEST_F(WatcherFixture, FolderMissingAtStartIsWatchedOnceItIsThere)
{
    tessaly::test::LogCapture log(tessaly::log::vault());
    const QString later = at(QStringLiteral("Later"));
    watcher = std::make_shared<FileWatcher>(later, tracker, 0.05, 0.1);
    watcher->start();
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);
    QTest::qWait(500); // several checks of the path
    EXPECT_EQ(log.lines().size(), 1);
    shell(QStringLiteral("mkdir -p Later/.tessaly && printf x > Later/First.tessaly"));
    EXPECT_EQ(nextBatch(spy),
              Events({FileWatcherEvent::added(later + QStringLiteral("/First.tessaly"), QStringLiteral("First"))}));
    EXPECT_EQ(log.lines().size(), 1);
}

// The notifier behind the watcher: notices in-place writes, and knows when
// the kernel dropped a folder's watch, which tells the watcher to watch the
// folder at its path again.
TEST(FolderNotifierTest, NoticesWritesAndKnowsWhenItsWatchIsGone)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("F"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/note.tessaly"), "one");
    FolderNotifier notifier;
    ASSERT_TRUE(notifier.isValid());
    EXPECT_FALSE(notifier.addPath(dir.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(notifier.addPath(folder));
    EXPECT_TRUE(notifier.isWatching(folder));
    QSignalSpy spy(&notifier, &FolderNotifier::folderChanged);

    QFile file(folder + QStringLiteral("/note.tessaly"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("two");
    file.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.isEmpty(); }, 10000));
    EXPECT_EQ(spy.first().at(0).toString(), folder);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier.isWatching(folder); }, 10000));

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(notifier.addPath(folder));
    notifier.removePath(folder);
    EXPECT_FALSE(notifier.isWatching(folder));
}

// Paused, the path goes unchecked; resuming checks it at once, so a folder
// replaced meanwhile is found without waiting for the next check.
TEST_F(WatcherFixture, PausedPathChecksResumeWithACheck)
{
    const QString vaultDir = at(QStringLiteral("V"));
    shell(QStringLiteral("mkdir -p V/.tessaly && printf a > V/A.tessaly"));
    // No timed check comes within the test: only the resuming one can find
    // the new folder.
    watcher = std::make_shared<FileWatcher>(vaultDir, tracker, 0.05, 3600);
    watcher->setPathChecksPaused(true);
    watcher->start();
    EXPECT_FALSE(watcher->isCheckingPath());
    QSignalSpy spy(watcher.get(), &FileWatcher::onEvents);

    shell(QStringLiteral("mv V Away && mkdir -p V/.tessaly && cp Away/*.tessaly V/ && printf n > V/New.tessaly"));
    watcher->setPathChecksPaused(false);
    EXPECT_TRUE(watcher->isCheckingPath());
    const FileWatcherEvent added =
        FileWatcherEvent::added(vaultDir + QStringLiteral("/New.tessaly"), QStringLiteral("New"));
    const Events back = eventsUntil(spy, added);
    ASSERT_FALSE(back.isEmpty());
    expectNoDeletion(back);
    // The folder now at the path is the one watched.
    shell(QStringLiteral("printf 2 > V/Second.tessaly"));
    EXPECT_EQ(nextBatch(spy),
              Events({FileWatcherEvent::added(vaultDir + QStringLiteral("/Second.tessaly"), QStringLiteral("Second"))}));

    watcher->setPathChecksPaused(true);
    EXPECT_FALSE(watcher->isCheckingPath());
}
