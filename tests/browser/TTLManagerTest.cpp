#include "browser/TTLManager.h"

#include "database/Connection.h"
#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "LogCapture.h"
#include "ShowingNoteView.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace tessaly;
using namespace std::chrono_literals;
using tessaly::test::LogCapture;

namespace {

struct TTLManagerTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    ManualClock clock;
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), clock, &settings};
    std::shared_ptr<VaultKeeper> keeper = std::make_shared<VaultKeeper>(db);
    // One sweep over the vault given, or none.
    TTLManager::Result sweep(std::shared_ptr<VaultManager> vault)
    {
        keeper->setVault(std::move(vault));
        return TTLManager::sweep(*keeper);
    }

    qint64 store(const QString &title, std::optional<qint64> ttlDays = std::nullopt)
    {
        Note note(title, clock);
        note.rawText = QStringLiteral("text"); // what the tests write in its file
        note.ttlEnabled = ttlDays.has_value();
        note.ttlDays = ttlDays;
        db.saveNote(note);
        return *note.id;
    }
    std::shared_ptr<VaultManager> makeVault()
    {
        const QString path = dir.filePath(QStringLiteral("vault"));
        EXPECT_TRUE(QDir().mkpath(path));
        auto vault = std::make_shared<VaultManager>(path, std::make_shared<WriteEchoTracker>(clock));
        vault->ensureDirectories();
        return vault;
    }
};

TEST_F(TTLManagerTest, SweepTrashesExpiredNotesAndPurgesOldTrash)
{
    const auto vault = makeVault();
    const qint64 expiring = store(QStringLiteral("Expiring"), 1);
    const qint64 edited = store(QStringLiteral("Edited"), 1);
    const qint64 plain = store(QStringLiteral("Plain"));
    const qint64 userTrashed = store(QStringLiteral("Trashed by hand"));
    db.trashNote(userTrashed, 30);
    for (const char *title : {"Expiring", "Edited", "Plain"})
        vault->writeNote(QString::fromUtf8(title), QStringLiteral("text"));
    // A note whose time to live is off never expires, whatever its date.
    db.dbQueue().write([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET expiresAt = '2000-01-01 00:00:00.000' WHERE id = ?"), {plain});
    });

    clock.advance(23 * 3600);
    Note touched = *db.fetchNote(edited);
    db.saveNote(touched); // an edit restarts the time to live
    clock.advance(2 * 3600);

    LogCapture logs(log::ttlManager());
    TTLManager::Result result = sweep(vault);
    EXPECT_EQ(result.trashed, 1);
    EXPECT_EQ(result.purged, 0);
    EXPECT_EQ(logs.take(), QStringList{"TTLManager: trashed 1 expired note(s)"});
    const Note swept = *db.fetchNote(expiring);
    EXPECT_EQ(swept.deletedAt, clock.now());
    EXPECT_EQ(swept.permanentlyDeleteAt, clock.now().addDays(30));
    EXPECT_FALSE(db.fetchNote(edited)->deletedAt);
    EXPECT_FALSE(db.fetchNote(plain)->deletedAt);
    // Its file went to the vault's trash, so no reconcile brings it back.
    EXPECT_FALSE(QFile::exists(vault->noteFilePath(QStringLiteral("Expiring"))));
    EXPECT_EQ(test::readAll(vault->trashedNoteFilePath(QStringLiteral("Expiring"))), "text");

    // Nothing to do: nothing logged.
    result = sweep(vault);
    EXPECT_EQ(result.trashed + result.purged, 0);
    EXPECT_TRUE(logs.take().isEmpty());

    // Thirty days after the sweep (not after the expiry) both trashed notes
    // are purged; the hand-trashed one was due a day earlier.
    clock.advance(30 * 86400 - 1);
    result = sweep(nullptr);
    EXPECT_EQ(result.purged, 1);
    EXPECT_TRUE(db.fetchNote(expiring));
    clock.advance(2);
    result = sweep(nullptr);
    EXPECT_EQ(result.purged, 1);
    EXPECT_FALSE(db.fetchNote(expiring));
    EXPECT_FALSE(db.fetchNote(userTrashed));
    // By then the edited note has run out too.
    EXPECT_EQ(logs.take(), (QStringList{"TTLManager: trashed 1 expired note(s)", "TTLManager: purged 1 expired trash note(s)",
                                        "TTLManager: purged 1 expired trash note(s)"}));
}

// The file of an expiring note may hold another program's text the watcher
// has not reported yet: it is kept as a trashed note, not as a file in the
// vault's trash that the next expiring note of that name replaces.
TEST_F(TTLManagerTest, AnotherProgramsTextInAnExpiringNotesFileIsKept)
{
    const auto vault = makeVault();
    const QString title = QStringLiteral("Twice");
    const QString copyTitle = QStringLiteral("Twice (changed on disk)");
    const auto copies = [&] {
        return db.dbQueue().read([&](Connection &c) {
            QStringList texts;
            for (const AppDatabase::NoteTitle &note : AppDatabase::fetchNoteTitles(c)) {
                if (note.title == copyTitle)
                    texts << AppDatabase::fetchNote(c, note.id)->rawText;
            }
            return texts;
        });
    };
    store(title, 1);
    vault->writeNote(title, QStringLiteral("theirs"));
    clock.advance(25 * 3600);
    EXPECT_EQ(sweep(vault).trashed, 1);
    ASSERT_EQ(copies(), QStringList{QStringLiteral("theirs")});
    EXPECT_TRUE(db.fetchNoteByTitle(copyTitle)->deletedAt);

    // The note's own text needs no copy; the one kept stays.
    store(title, 1);
    vault->writeNote(title, QStringLiteral("text"));
    clock.advance(25 * 3600);
    EXPECT_EQ(sweep(vault).trashed, 1);
    EXPECT_EQ(test::readAll(vault->trashedNoteFilePath(title)), "text");
    EXPECT_EQ(copies(), QStringList{QStringLiteral("theirs")});
}

TEST_F(TTLManagerTest, FailuresAreLoggedAndDoNotStopTheSweep)
{
    const auto vault = makeVault();
    store(QStringLiteral("Doomed"), 1);
    vault->writeNote(QStringLiteral("Doomed"), QStringLiteral("text"));
    ASSERT_TRUE(QDir(QFileInfo(vault->trashedNoteFilePath(QStringLiteral("Doomed"))).path()).removeRecursively());
    clock.advance(2 * 86400);
    LogCapture logs(log::ttlManager());
    // The file cannot go to the vault's trash: logged, the database moves on.
    EXPECT_EQ(sweep(vault).trashed, 1);
    const QStringList lines = logs.take();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("TTLManager: trashed 1 expired note(s)"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"Doomed\""))) << lines[1].toStdString();

    db.dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER fail_update BEFORE UPDATE ON note BEGIN "
                                 "SELECT RAISE(ABORT, 'disk is broken'); END"));
    });
    store(QStringLiteral("Later"), 1);
    clock.advance(2 * 86400);
    const TTLManager::Result result = sweep(nullptr);
    EXPECT_EQ(result.trashed, 0);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("TTLManager error: ")));
    EXPECT_TRUE(logs.lines().first().contains(QStringLiteral("disk is broken")));
}

TEST_F(TTLManagerTest, LoopSweepsOnceTheMainThreadIsFreeThenEveryInterval)
{
    const qint64 expired = store(QStringLiteral("Expired"), 1);
    clock.advance(2 * 86400);
    TTLManager manager(keeper, 10ms);
    QSignalSpy swept(&manager, &TTLManager::swept);
    manager.start();
    EXPECT_EQ(swept.count(), 0);
    EXPECT_FALSE(db.fetchNote(expired)->deletedAt);
    ASSERT_TRUE(swept.wait(10000));
    EXPECT_EQ(swept.first().at(0).toLongLong(), 1);
    EXPECT_TRUE(db.fetchNote(expired)->deletedAt);
    ASSERT_TRUE(swept.wait(10000));
    EXPECT_EQ(swept.last().at(0).toLongLong(), 0);

    // Starting again ends the first loop: one sweep per interval, and the
    // first comes at once. The interval is far longer than the test, so
    // that no sweep the loop is due for can come with the first, however
    // late the event loop runs.
    TTLManager restarted(keeper, 1h);
    QSignalSpy sweptAgain(&restarted, &TTLManager::swept);
    restarted.start();
    restarted.start();
    restarted.start();
    ASSERT_TRUE(sweptAgain.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(sweptAgain.count(), 1);
}

// While no note has an expiry or a purge date the loop waits for nothing;
// a stored note that falls due is swept without waiting out the interval.
TEST_F(TTLManagerTest, LoopWaitsForANoteToFallDue)
{
    store(QStringLiteral("Plain"));
    TTLManager manager(keeper, 1h);
    QSignalSpy swept(&manager, &TTLManager::swept);
    manager.start();
    ASSERT_TRUE(swept.wait(10000));
    EXPECT_FALSE(manager.isSweepScheduled());

    const qint64 expiring = store(QStringLiteral("Expiring"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.isSweepScheduled(); }, 10000));
    EXPECT_EQ(swept.count(), 1);
    // Its day is over; the next note stored brings the sweep.
    clock.advance(2 * 86400);
    store(QStringLiteral("Later"));
    ASSERT_TRUE(swept.wait(10000));
    EXPECT_EQ(swept.last().at(0).toLongLong(), 1);
    EXPECT_TRUE(db.fetchNote(expiring)->deletedAt);
    // Its purge date is still to come.
    EXPECT_TRUE(manager.isSweepScheduled());
}

TEST_F(TTLManagerTest, AReleasedManagerSweepsNoMore)
{
    const qint64 first = store(QStringLiteral("First"), 1);
    clock.advance(2 * 86400);
    {
        TTLManager manager(keeper, 10ms);
        manager.start();
    }
    // Had the loop lived on, its first sweep would run here.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(db.fetchNote(first)->deletedAt);
}

// Another program may give a note no days at all while the user types into
// it: the sweep never trashes a note a window shows, so no key lands in
// another note; once no window shows it, the next sweep takes it.
TEST_F(TTLManagerTest, ANoteAWindowShowsIsSweptOnlyOnceNoWindowShowsIt)
{
    const auto vault = makeVault();
    const qint64 shown = store(QStringLiteral("Shown"), 0);
    const qint64 other = store(QStringLiteral("Other"), 0);
    vault->writeNote(QStringLiteral("Shown"), QStringLiteral("text"));
    clock.advance(1);
    {
        test::ShowingNoteView view(*keeper, shown, QStringLiteral("text"));
        test::ShowingNoteView second(*keeper, shown, QStringLiteral("text"));
        const TTLManager::Result result = sweep(vault);
        EXPECT_EQ(result.trashed, 1);
        EXPECT_FALSE(db.fetchNote(shown)->deletedAt);
        EXPECT_TRUE(db.fetchNote(other)->deletedAt);
        EXPECT_TRUE(QFile::exists(vault->noteFilePath(QStringLiteral("Shown"))));
        // What is due next is the shown note's expiry for a caller that does
        // not spare it, and the other's purge date for the sweep.
        EXPECT_EQ(db.nextExpiry(), db.fetchNote(shown)->expiresAt);
        EXPECT_EQ(db.nextExpiry({shown}), db.fetchNote(other)->permanentlyDeleteAt);
        EXPECT_EQ(sweep(vault).trashed, 0);
    }
    EXPECT_EQ(sweep(vault).trashed, 1);
    EXPECT_TRUE(db.fetchNote(shown)->deletedAt);
    EXPECT_EQ(test::readAll(vault->trashedNoteFilePath(QStringLiteral("Shown"))), "text");
}

// The loop goes on sweeping while a shown note is the one due, and takes it
// at the first sweep after its window moved on.
TEST_F(TTLManagerTest, TheLoopTakesAShownNoteOnceItsWindowMovedOn)
{
    const qint64 shown = store(QStringLiteral("Shown"), 0);
    clock.advance(1);
    auto view = std::make_unique<test::ShowingNoteView>(*keeper, shown);
    TTLManager manager(keeper, 10ms);
    QSignalSpy swept(&manager, &TTLManager::swept);
    manager.start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(swept.wait(10000));
    EXPECT_TRUE(manager.isSweepScheduled());
    for (const QList<QVariant> &each : swept)
        EXPECT_EQ(each.at(0).toLongLong(), 0);
    EXPECT_FALSE(db.fetchNote(shown)->deletedAt);

    view->id = std::nullopt;
    keeper->viewMoved(view.get());
    swept.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return db.fetchNote(shown)->deletedAt.has_value(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !swept.isEmpty(); }, 10000));
}

} // namespace
