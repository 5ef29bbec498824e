// A main window over a vault folder in which other programs make edits: the
// files are changed by a shell, the keeper's watcher reports them and its
// queue takes them in; the window shows what they changed.

#include "shell/MainWindowController.h"

#include "browser/NoteListViewModel.h"
#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "export/URLActionHandler.h"
#include "media/MediaLibrary.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "vault/NoteFileLedger.h"
#include "vault/VaultEventQueue.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "HeldVaultWrite.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

struct VaultEventsTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    QuickCaptureService capture{settings, &db};
    URLActionHandler urlActions;
    QString vaultPath;
    std::unique_ptr<VaultManager> files;
    std::unique_ptr<MainWindowController> window;

    void SetUp() override
    {
        setActiveVaultURL({});
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vault")));
        vaultPath = QDir(dir.filePath(QStringLiteral("vault"))).canonicalPath();
        files = std::make_unique<VaultManager>(vaultPath, std::make_shared<WriteEchoTracker>());
        files->ensureDirectories();
        settings.setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(vaultPath));
    }
    void TearDown() override
    {
        if (window)
            window->closing();
    }
    // Notes already in the vault, one file each, then the window over them.
    void open(const QStringList &titles)
    {
        for (const QString &title : titles)
            test::writeFile(files->noteFilePath(title), ("text of " + title).toUtf8());
        window = std::make_unique<MainWindowController>(db, settings, capture, urlActions);
        window->load();
    }
    // Runs the shell command in the vault folder and waits for the batch
    // it causes to be handled.
    void outside(const QString &command)
    {
        QSignalSpy events(&window->context().keeper(), &VaultKeeper::vaultEventsReceived);
        QProcess shell;
        shell.setWorkingDirectory(vaultPath);
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(shell.waitForFinished(10000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        ASSERT_TRUE(events.wait(10000)) << command.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));
    }
    // The queue of outside changes of the vault in use, the keeper's.
    VaultEventQueue &queue() const { return *window->context().keeper().vaultEvents(); }
    std::optional<Note> byTitle(const QString &title) { return db.fetchNoteByTitle(title); }
    qint64 idOf(const QString &title) { return *byTitle(title)->id; }
    FileWatcherEvent event(FileWatcherEvent (*make)(const QString &, const QString &), const QString &title) const
    {
        return make(files->noteFilePath(title), title);
    }
};

// Holds the first write of the window's vault notes inside its transaction
// (the database's gate taken) until released: until then the test must not
// touch the database. A write that is never released goes on after 10 s,
// so that a fault shows as a failed check rather than a hang.
struct HeldWrite : test::HeldVaultWrite {
    void install(VaultEventQueue &queue, Hold where = Hold::insideTransaction) { queue.setNoteWrite(save(where)); }
};

} // namespace

TEST_F(VaultEventsTest, NewFilesBecomeNotesWithTheirMetaAndTheUsersPrefixes)
{
    settings.setString(QStringLiteral("prefixMapping"), QStringLiteral("{\"numbered\":\"+\",\"task\":\"%\"}"));
    open({QStringLiteral("Old")});
    const QString meta = QStringLiteral(
        R"({"createdAt":"2025-05-01T10:00:00Z","isPinned":true,"ttlDays":7,"ttlEnabled":true})");
    outside(QStringLiteral("printf '%% buy milk' > Shopping.tessaly; printf '%1' > .tessaly/meta/Shopping.json; "
                           "printf 'caf\\351' > Latin.tessaly")
                .arg(meta));
    const std::optional<Note> added = byTitle(QStringLiteral("Shopping"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->rawText, QStringLiteral("% buy milk"));
    EXPECT_TRUE(added->isPinned);
    ASSERT_TRUE(added->expiresAt);
    EXPECT_EQ(added->updatedAt.secsTo(*added->expiresAt), 7 * 86400);
    EXPECT_EQ(added->createdAt, QDateTime(QDate(2025, 5, 1), QTime(10, 0), QTimeZone::utc()));
    const QList<NoteItem> items = db.fetchItems(*added->id);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().type.rawValue(), QStringLiteral("task")) << items.first().type.rawValue().toStdString();

    // Not UTF-8: left alone, no note that would overwrite it.
    EXPECT_FALSE(byTitle(QStringLiteral("Latin")));
    EXPECT_EQ(test::readAll(files->noteFilePath(QStringLiteral("Latin"))), QByteArray("caf\xe9"));
}

// A file under the name of a live note adds no note; under the name a
// trashed note's title maps to, it is a note of its own, as the next start
// takes it, and the trashed note stays in the trash.
TEST_F(VaultEventsTest, AFileNamedForALiveNoteAddsNothingForATrashedOneANoteOfItsOwn)
{
    open({QStringLiteral("Live")});
    Note trashed(QStringLiteral("a/b"));
    db.saveNote(trashed);
    db.trashNote(*trashed.id, 30);
    const qsizetype before = db.fetchAllNotes().size();
    outside(QStringLiteral("printf x > Live.tessaly"));
    EXPECT_EQ(db.fetchAllNotes().size(), before);
    // "a/b" is stored under the file name the title maps to.
    const QString fileName = VaultManager::fileName(QStringLiteral("a/b"));
    outside(QStringLiteral("printf x > '%1.tessaly'").arg(fileName));
    EXPECT_EQ(db.fetchAllNotes().size(), before + 1);
    EXPECT_TRUE(db.fetchNote(*trashed.id)->deletedAt);
    const std::optional<Note> taken = byTitle(fileName);
    ASSERT_TRUE(taken);
    EXPECT_NE(taken->id, trashed.id);
    EXPECT_EQ(taken->rawText, QStringLiteral("x"));
}

TEST_F(VaultEventsTest, ChangedFilesUpdateTheirNotesButTheOpenOneRaisesTheBanner)
{
    open({QStringLiteral("Open"), QStringLiteral("Other")});
    window->noteList().setSelectedNoteId(idOf(QStringLiteral("Open")));
    ASSERT_EQ(window->editor().noteTitle(), QStringLiteral("Open"));

    // An atomic replace, as editors save.
    outside(QStringLiteral("printf '+ new' > tmp.part && mv tmp.part Other.tessaly; "
                           "printf 'changed' > Open.tessaly"));
    EXPECT_EQ(byTitle(QStringLiteral("Other"))->rawText, QStringLiteral("+ new"));
    EXPECT_FALSE(db.fetchItems(idOf(QStringLiteral("Other"))).isEmpty());
    EXPECT_TRUE(window->editor().externallyModified());
    EXPECT_EQ(byTitle(QStringLiteral("Open"))->rawText, QStringLiteral("text of Open"));
}

// A file brought back to a text the program itself wrote there (a sync
// client restoring a version) is no other program's change: it never goes
// back over the note, and the open note raises no banner for it. A text the
// watcher took is the file's own from then on.
TEST_F(VaultEventsTest, AFileBackAtATextOfTheProgramsOwnChangesNothing)
{
    open({QStringLiteral("Open"), QStringLiteral("Other")});
    window->noteList().setSelectedNoteId(idOf(QStringLiteral("Open")));
    VaultManager &vault = *window->context().vault();
    for (const QString &title : {QStringLiteral("Open"), QStringLiteral("Other")}) {
        vault.writeNote(title, QStringLiteral("older, by this program"));
        vault.writeNote(title, QStringLiteral("text of ") + title);
    }
    window->editor().setText(QStringLiteral("typed in Open"));
    ASSERT_TRUE(window->editor().flush());

    outside(QStringLiteral("printf 'older, by this program' > Other.tessaly; "
                           "printf 'older, by this program' > Open.tessaly"));
    EXPECT_EQ(byTitle(QStringLiteral("Other"))->rawText, QStringLiteral("text of Other"));
    EXPECT_FALSE(window->editor().externallyModified());
    EXPECT_EQ(byTitle(QStringLiteral("Open"))->rawText, QStringLiteral("typed in Open"));

    outside(QStringLiteral("printf 'theirs' > Other.tessaly"));
    EXPECT_EQ(byTitle(QStringLiteral("Other"))->rawText, QStringLiteral("theirs"));
    EXPECT_TRUE(vault.ledger()->holds(QStringLiteral("Other"), QStringLiteral("theirs")));
}

// A deleted file moves its note to the trash, unless a window shows the
// note: keys may be on their way into it, so the note stays live and shown,
// with everything typed into it, and the banner says the file is gone. The
// delayed write leaves the file away while the banner asks; "Dismiss"
// writes it again.
TEST_F(VaultEventsTest, DeletedFilesMoveTheirNotesToTheTrashButTheShownOneRaisesTheBanner)
{
    open({QStringLiteral("Open"), QStringLiteral("Other"), QStringLiteral("Third"), QStringLiteral("Fourth")});
    const qint64 openId = idOf(QStringLiteral("Open"));
    window->noteList().setSelectedNoteId(openId);
    window->editor().setText(QStringLiteral("typed but not yet written"));

    outside(QStringLiteral("rm Other.tessaly"));
    const std::optional<Note> other = byTitle(QStringLiteral("Other"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->deletedAt);

    outside(QStringLiteral("rm Open.tessaly"));
    EXPECT_EQ(window->editor().noteId(), openId);
    EXPECT_EQ(window->noteList().selectedNoteId(), openId);
    EXPECT_TRUE(window->editor().externallyModified());
    EXPECT_EQ(window->editor().reloadProblem(), QStringLiteral("Open.tessaly was deleted"));
    window->editor().setText(QStringLiteral("typed but not yet written, and more"));
    QSignalSpy written(&window->editor(), &EditorViewModel::vaultWriteFinished);
    ASSERT_TRUE(written.wait(10000));
    const Note open = *db.fetchNote(openId);
    EXPECT_FALSE(open.deletedAt);
    EXPECT_EQ(open.rawText, QStringLiteral("typed but not yet written, and more"));
    EXPECT_FALSE(QFile::exists(files->noteFilePath(QStringLiteral("Open"))));
    EXPECT_TRUE(db.fetchTrashedNotes().size() == 1 && db.fetchTrashedNotes().first().id == other->id);

    window->editor().dismissExternalChange();
    EXPECT_FALSE(window->editor().externallyModified());
    EXPECT_EQ(test::readAll(files->noteFilePath(QStringLiteral("Open"))),
              QByteArray("typed but not yet written, and more"));
}

// The shown note's file, deleted, comes back: at a text of the note's own
// (a sync client restoring what it had, older than the note) the banner goes
// and the file takes the note's newest text; at another program's text the
// banner stays, and Reload takes it.
TEST_F(VaultEventsTest, TheShownNotesFileWrittenBackAfterItsDeleteIsTakenIn)
{
    open({QStringLiteral("Own"), QStringLiteral("Theirs"), QStringLiteral("Third"), QStringLiteral("Fourth")});
    for (const QString &title : {QStringLiteral("Own"), QStringLiteral("Theirs")}) {
        SCOPED_TRACE(title.toStdString());
        const qint64 id = idOf(title);
        window->noteList().setSelectedNoteId(id);
        // Two texts written: the one written back is an older one of the
        // program's, not the write the watcher has just seen.
        const QString typed = QStringLiteral("typed into ") + title;
        window->editor().setText(QStringLiteral("first ") + typed);
        ASSERT_TRUE(window->editor().flush());
        const QByteArray older = test::readAll(files->noteFilePath(title));
        ASSERT_EQ(older, (QStringLiteral("first ") + typed).toUtf8());
        window->editor().setText(typed);
        ASSERT_TRUE(window->editor().flush());
        window->editor().setText(typed + QStringLiteral(", newer"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return db.fetchNote(id)->rawText == typed + QStringLiteral(", newer"); },
                                    10000));

        outside(QStringLiteral("rm '%1.tessaly'").arg(title));
        ASSERT_TRUE(window->editor().externallyModified());
        const bool own = title == QStringLiteral("Own");
        const QByteArray back = own ? older : QByteArray("their text");
        outside(QStringLiteral("printf '%1' > '.%2.part' && mv '.%2.part' '%2.tessaly'")
                    .arg(QString::fromUtf8(back), title));
        EXPECT_EQ(window->editor().noteId(), id);
        EXPECT_FALSE(db.fetchNote(id)->deletedAt);
        EXPECT_EQ(db.fetchNote(id)->rawText, typed + QStringLiteral(", newer"));
        if (own) {
            EXPECT_FALSE(window->editor().externallyModified());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return test::readAll(files->noteFilePath(title)) == (typed + QStringLiteral(", newer")).toUtf8(); },
                10000));
        } else {
            EXPECT_TRUE(window->editor().externallyModified());
            EXPECT_TRUE(window->editor().reloadProblem().isEmpty()) << window->editor().reloadProblem().toStdString();
            window->editor().reloadFromVault();
            EXPECT_EQ(window->editor().text(), QStringLiteral("their text"));
            EXPECT_EQ(db.fetchNote(id)->rawText, QStringLiteral("their text"));
        }
    }
    EXPECT_TRUE(db.fetchTrashedNotes().isEmpty());
}

// Another program writes the shown note's file over the text limit (a line
// longer than 1 MiB, a letter with 40 combining marks): the banner goes up
// at once and says why Reload cannot take it. Another note's file changed
// so is skipped, its row kept, and the skip logged.
TEST_F(VaultEventsTest, AnOverLimitChangeOfTheShownNotesFileRaisesItsBannerWithTheReason)
{
    const struct {
        const char *name;
        // Writes the file of $1 in the vault folder.
        const char *command;
        const char *reason;
    } cases[] = {
        {"a line longer than 1 MiB",
         "head -c 1153434 /dev/zero | tr '\\0' x > \"$1.part\" && mv \"$1.part\" \"$1.tessaly\"",
         "larger than 1 MiB on one line"},
        {"a letter with 40 combining marks",
         "{ printf a; i=0; while [ $i -lt 40 ]; do printf '\\314\\201'; i=$((i + 1)); done; } > \"$1.part\" "
         "&& mv \"$1.part\" \"$1.tessaly\"",
         "stacked with more than 30 combining marks on one letter"},
    };
    open({QStringLiteral("Shown"), QStringLiteral("Hidden"), QStringLiteral("Third")});
    const qint64 shown = idOf(QStringLiteral("Shown"));
    window->noteList().setSelectedNoteId(shown);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs(log::vault());
        const QString command = QString::fromUtf8(c.command);
        outside(QStringLiteral("f() { %1; }; f Shown; f Hidden").arg(command));
        EXPECT_TRUE(window->editor().externallyModified());
        EXPECT_EQ(window->editor().reloadProblem(),
                  QStringLiteral("Shown.tessaly is ") + QString::fromUtf8(c.reason));
        EXPECT_EQ(byTitle(QStringLiteral("Shown"))->rawText, QStringLiteral("text of Shown"));
        EXPECT_EQ(byTitle(QStringLiteral("Hidden"))->rawText, QStringLiteral("text of Hidden"));
        const QStringList lines = logs.take();
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines.first(), QStringLiteral("Skipped vault file ") + QString::fromUtf8(c.reason) + QStringLiteral(": ")
                                     + files->noteFilePath(QStringLiteral("Hidden")));

        // Back to a text Reload can take: the reason goes, the banner asks.
        outside(QStringLiteral("printf small > Shown.tessaly"));
        EXPECT_TRUE(window->editor().externallyModified());
        EXPECT_TRUE(window->editor().reloadProblem().isEmpty());
        window->editor().dismissExternalChange();
        ASSERT_FALSE(window->editor().externallyModified());
    }
}

// Deleting the open note (the browser's Delete and the menu's both come
// here) stores what was typed and moves its file to the vault's trash with
// that text; nothing is written to the live folder afterwards, where the next
// start would find it again as a new note.
TEST_F(VaultEventsTest, DeletingTheOpenNoteTrashesItsTypedTextAndWritesNothingLive)
{
    open({QStringLiteral("Pending"), QStringLiteral("Written"), QStringLiteral("Other")});
    for (const QString &title : {QStringLiteral("Pending"), QStringLiteral("Written")}) {
        SCOPED_TRACE(title.toStdString());
        const qint64 id = idOf(title);
        window->noteList().setSelectedNoteId(id);
        ASSERT_EQ(window->editor().noteId(), id);
        const QString typed = QStringLiteral("typed into ") + title;
        window->editor().setText(typed);
        if (title == QStringLiteral("Written")) {
            ASSERT_TRUE(window->editor().flush());
            ASSERT_EQ(test::readAll(files->noteFilePath(title)), typed.toUtf8());
            window->editor().setText(typed + QStringLiteral(" and more"));
        }
        const QString last = window->editor().text();

        window->noteList().deleteNote(id);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(files->noteFilePath(title)));
        EXPECT_EQ(test::readAll(files->trashedNoteFilePath(title)), last.toUtf8());
        const Note note = *db.fetchNote(id);
        EXPECT_TRUE(note.deletedAt);
        EXPECT_EQ(note.rawText, last);
        EXPECT_FALSE(window->editor().isVaultWritePending());
    }
    EXPECT_EQ(test::readAll(files->noteFilePath(QStringLiteral("Other"))), QByteArray("text of Other"));
}

TEST_F(VaultEventsTest, MassDisappearancesDeleteNothing)
{
    open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    LogCapture logs(log::contentView());
    // The watcher reports no deletion for them; the new file still comes.
    outside(QStringLiteral("rm A.tessaly B.tessaly C.tessaly; printf new > E.tessaly"));
    for (const QString &title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        EXPECT_FALSE(byTitle(title)->deletedAt) << title.toStdString();
    EXPECT_TRUE(byTitle(QStringLiteral("E")).has_value());
    EXPECT_TRUE(logs.take().isEmpty());

    // A batch that reports them deleted all the same is refused.
    QList<FileWatcherEvent> deletions;
    for (const QString &title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        deletions.push_back(FileWatcherEvent::deleted(files->noteFilePath(title), title));
    queue().handle(deletions);
    for (const QString &title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        EXPECT_FALSE(byTitle(title)->deletedAt) << title.toStdString();
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("Vault deletions ignored: ")));
}

TEST_F(VaultEventsTest, AnUnreadableSettingsFileGivesTheFixedFallback)
{
    settings.setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral("[\"code\"]"));
    open({QStringLiteral("A")});
    outside(QStringLiteral("printf '{\"defaultHiddenCategories\":[\"task\"],\"defaultUpliftedCategories\":[],"
                           "\"defaultCategoryOrder\":[]}' > .tessaly/settings.json"));
    ASSERT_TRUE(window->rendered().vaultSettings());
    EXPECT_EQ(window->rendered().vaultSettings()->defaultHiddenCategories, QStringList{QStringLiteral("task")});
    outside(QStringLiteral("printf 'not json' > .tessaly/settings.json"));
    EXPECT_EQ(*window->rendered().vaultSettings(), VaultSettings::defaults());
}

TEST_F(VaultEventsTest, LongBatchesRunInSlicesOnLaterTurnsInTheirOrder)
{
    open({QStringLiteral("Kept")});
    for (const char *title : {"A", "B", "C"})
        test::writeFile(files->noteFilePath(QString::fromUtf8(title)), QByteArray("+ ") + title);
    const auto event = [this](FileWatcherEvent (*make)(const QString &, const QString &), const char *title) {
        const QString name = QString::fromUtf8(title);
        return make(files->noteFilePath(name), name);
    };
    // One event a slice: the window gets its turns between them.
    queue().setSlice(std::chrono::milliseconds(0));
    QFile::remove(files->noteFilePath(QStringLiteral("C")));
    queue().handle({event(&FileWatcherEvent::added, "A"), event(&FileWatcherEvent::added, "B"),
                    event(&FileWatcherEvent::added, "C"), event(&FileWatcherEvent::deleted, "A")});
    EXPECT_TRUE(byTitle(QStringLiteral("A")));
    EXPECT_FALSE(byTitle(QStringLiteral("B")));
    EXPECT_TRUE(queue().hasQueued());
    QFile::remove(files->noteFilePath(QStringLiteral("A")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));
    ASSERT_TRUE(byTitle(QStringLiteral("B")));
    EXPECT_EQ(byTitle(QStringLiteral("B"))->rawText, QStringLiteral("+ B"));
    EXPECT_EQ(db.fetchItems(idOf(QStringLiteral("B"))).size(), 1);
    // Gone before its turn came: nothing to add.
    EXPECT_FALSE(byTitle(QStringLiteral("C")));
    // The delete came after the add and is applied after it.
    ASSERT_TRUE(byTitle(QStringLiteral("A")));
    EXPECT_TRUE(byTitle(QStringLiteral("A"))->deletedAt);
    EXPECT_FALSE(byTitle(QStringLiteral("Kept"))->deletedAt);
}

TEST_F(VaultEventsTest, LeavingTheVaultDropsItsQueuedEventsAndWritesPendingTextThere)
{
    open({QStringLiteral("Open")});
    window->noteList().setSelectedNoteId(idOf(QStringLiteral("Open")));
    test::writeFile(files->noteFilePath(QStringLiteral("Late")), "+ late");
    queue().setSlice(std::chrono::milliseconds(0));
    const QString late = files->noteFilePath(QStringLiteral("Late"));
    queue().handle({FileWatcherEvent::modified(files->noteFilePath(QStringLiteral("Open")), QStringLiteral("Open")),
                    FileWatcherEvent::added(late, QStringLiteral("Late"))});
    ASSERT_TRUE(queue().hasQueued());
    window->editor().setText(QStringLiteral("typed before the switch"));

    settings.remove(QStringLiteral("vaultBookmarkData"));
    window->reloadVault();
    // The queue went with the folder.
    EXPECT_FALSE(window->context().keeper().vaultEvents());
    QCoreApplication::processEvents();
    EXPECT_FALSE(byTitle(QStringLiteral("Late")));
    EXPECT_EQ(test::readAll(files->noteFilePath(QStringLiteral("Open"))), QByteArray("typed before the switch"));
}

TEST_F(VaultEventsTest, AnEventOfAFileWhoseNoteIsBeingWrittenWaitsForThatWrite)
{
    open({QStringLiteral("Kept")});
    queue().setSlice(std::chrono::milliseconds(0));
    HeldWrite held;
    held.install(queue());
    test::writeFile(files->noteFilePath(QStringLiteral("New")), "+ new");
    queue().handle({event(&FileWatcherEvent::added, QStringLiteral("New"))});
    // Deleted again while its add is still being written: the delete must
    // find the note the add stores.
    QFile::remove(files->noteFilePath(QStringLiteral("New")));
    queue().handle({event(&FileWatcherEvent::deleted, QStringLiteral("New"))});
    EXPECT_TRUE(queue().hasQueued());
    held.release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));
    const std::optional<Note> added = byTitle(QStringLiteral("New"));
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->deletedAt);
    EXPECT_EQ(added->rawText, QStringLiteral("+ new"));
    EXPECT_FALSE(byTitle(QStringLiteral("Kept"))->deletedAt);
}

// Leaving the vault stops its queue, which first writes every note it
// already read; closing the window stops nothing of the keeper's queue,
// which goes on to store them.
TEST_F(VaultEventsTest, ClosingOrLeavingTheVaultWritesEveryNoteAlreadyRead)
{
    const struct {
        const char *name;
        std::function<void(VaultEventsTest &)> leave;
        bool queueStays;
    } ways[] = {
        {"closing the window", [](VaultEventsTest &t) { t.window->closing(); }, true},
        {"leaving the vault",
         [](VaultEventsTest &t) {
             t.settings.remove(QStringLiteral("vaultBookmarkData"));
             t.window->reloadVault();
         },
         false},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        window.reset();
        db.dbQueue().write([](Connection &c) {
            c.execute(QStringLiteral("DELETE FROM note"));
        });
        settings.setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(vaultPath));
        open({QStringLiteral("Kept")});
        queue().setSlice(std::chrono::milliseconds(0));
        HeldWrite held;
        held.install(queue());
        test::writeFile(files->noteFilePath(QStringLiteral("First")), "+ first");
        test::writeFile(files->noteFilePath(QStringLiteral("Second")), "+ second");
        // The first is being written; the second is read while it is, and
        // waits for the writer.
        queue().handle({event(&FileWatcherEvent::added, QStringLiteral("First"))});
        queue().handle({event(&FileWatcherEvent::added, QStringLiteral("Second"))});
        held.release();
        way.leave(*this);

        if (way.queueStays)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));
        else
            EXPECT_FALSE(window->context().keeper().vaultEvents());
        ASSERT_TRUE(byTitle(QStringLiteral("First")));
        ASSERT_TRUE(byTitle(QStringLiteral("Second")));
        EXPECT_EQ(byTitle(QStringLiteral("Second"))->rawText, QStringLiteral("+ second"));
        EXPECT_EQ(db.fetchItems(idOf(QStringLiteral("Second"))).size(), 1);
        QFile::remove(files->noteFilePath(QStringLiteral("First")));
        QFile::remove(files->noteFilePath(QStringLiteral("Second")));
    }
}

TEST_F(VaultEventsTest, AFailedWriteIsReportedAndTheOtherNotesAreStored)
{
    open({QStringLiteral("Kept")});
    LogCapture logs(log::contentView());
    // A time to live that ends after the year 9999 cannot be stored.
    outside(QStringLiteral("printf '+ fine' > Fine.tessaly; printf '+ doomed' > Doomed.tessaly; "
                           "printf '%1' > .tessaly/meta/Doomed.json")
                .arg(QStringLiteral(
                    R"({"createdAt":"2025-05-01T10:00:00Z","isPinned":false,"ttlDays":9000000,"ttlEnabled":true})")));
    ASSERT_TRUE(byTitle(QStringLiteral("Fine")));
    EXPECT_EQ(db.fetchItems(idOf(QStringLiteral("Fine"))).size(), 1);
    EXPECT_FALSE(byTitle(QStringLiteral("Doomed")));
    const QStringList lines = logs.take();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("External add error: "))) << lines.first().toStdString();
}

TEST_F(VaultEventsTest, AChangeOfANoteOpenedBeforeItsWriteRaisesTheBannerInstead)
{
    open({QStringLiteral("A"), QStringLiteral("B")});
    window->noteList().setSelectedNoteId(idOf(QStringLiteral("A")));
    queue().setSlice(std::chrono::milliseconds(0));
    HeldWrite held;
    held.install(queue(), HeldWrite::Hold::afterCommit);
    test::writeFile(files->noteFilePath(QStringLiteral("C")), "+ c");
    test::writeFile(files->noteFilePath(QStringLiteral("B")), "changed outside");
    queue().handle({event(&FileWatcherEvent::added, QStringLiteral("C"))});
    // Read while the add is written, so written after it.
    queue().handle({event(&FileWatcherEvent::modified, QStringLiteral("B"))});
    const qint64 b = idOf(QStringLiteral("B"));
    window->noteList().setSelectedNoteId(b);
    ASSERT_EQ(window->editor().noteId(), b);
    EXPECT_FALSE(window->editor().externallyModified());
    held.release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));
    EXPECT_TRUE(window->editor().externallyModified());
    EXPECT_EQ(db.fetchNote(b)->rawText, QStringLiteral("text of B"));
    EXPECT_TRUE(byTitle(QStringLiteral("C")));
}

// Another program replaces a note's file while the writer is busy with
// another note, and the note's row changes around the read of that change
// (its text read with the busy note's batch, its file after the batch went
// to the writer). The change that waits must never put an older text back
// over the row:
//  - an append after the read (which writes the file too, over the other
//    program's text): the row keeps the append, the other program's text is
//    kept as the door keeps it;
//  - an append before the other program's change, but after the row was
//    read for it: the other program wrote last, so its text is the note's;
//  - a row that took a text its file never held (a write of the row alone):
//    the row keeps it and the file follows it, the other program's text
//    kept unless the row holds it whole (an emptied file, for one).
TEST_F(VaultEventsTest, AChangeWaitingForTheWriterNeverReplacesARowChangedSinceItsRead)
{
    // A write of the row alone, as a store whose file write failed leaves it.
    const auto storeRow = [](const QString &text) {
        return [text](VaultEventsTest &t, qint64 id) {
            ASSERT_TRUE(t.db.updateNote(id, [&text](Note &note) {
                note.rawText = text;
                return QList<NoteItem>();
            }));
        };
    };
    const auto append = [](VaultEventsTest &t, qint64 id) {
        const VaultKeeper::Appended appended = t.window->context().keeper().append(
            id, QStringLiteral("+ appended"), WindowContext::storedPrefixMapping(t.settings));
        ASSERT_EQ(appended.outcome, VaultKeeper::Appended::Outcome::stored);
    };
    const struct {
        QString title;
        // What happens before the other program writes, and after its
        // change was read.
        std::function<void(VaultEventsTest &, qint64)> before;
        std::function<void(VaultEventsTest &, qint64)> after;
        QString theirs;
        QString row;
        QStringList kept;
    } cases[] = {
        {QStringLiteral("After"), {}, append, QStringLiteral("theirs"), QStringLiteral("text of After\n+ appended"),
         {QStringLiteral("theirs")}},
        {QStringLiteral("Before"), append, {}, QStringLiteral("text of Before\n+ appended\n+ theirs"),
         QStringLiteral("text of Before\n+ appended\n+ theirs"), {}},
        {QStringLiteral("Row"), {}, storeRow(QStringLiteral("stored meanwhile")), QStringLiteral("theirs"),
         QStringLiteral("stored meanwhile"), {QStringLiteral("theirs")}},
        // The row holds the other program's text whole: nothing to keep, and
        // the file follows the row all the same. An emptied file is the
        // plainest of these.
        {QStringLiteral("Emptied"), {}, storeRow(QStringLiteral("stored meanwhile")), QString(),
         QStringLiteral("stored meanwhile"), {}},
        {QStringLiteral("Contained"), {}, storeRow(QStringLiteral("theirs, and stored meanwhile")),
         QStringLiteral("theirs"), QStringLiteral("theirs, and stored meanwhile"), {}},
    };
    QStringList titles{QStringLiteral("Shown")};
    for (const auto &way : cases)
        titles.append(way.title);
    open(titles);
    window->noteList().setSelectedNoteId(idOf(QStringLiteral("Shown")));
    queue().setSlice(std::chrono::milliseconds(0));
    for (const auto &way : cases) {
        SCOPED_TRACE(way.title.toStdString());
        const qint64 id = idOf(way.title);
        HeldWrite held;
        held.install(queue(), HeldWrite::Hold::afterCommit);
        const QString busy = QStringLiteral("Busy with ") + way.title;
        test::writeFile(files->noteFilePath(busy), "+ busy");
        queue().handle({event(&FileWatcherEvent::added, busy), event(&FileWatcherEvent::modified, way.title)});
        ASSERT_EQ(held.writes.load(), 1);
        if (way.before)
            way.before(*this, id);
        test::writeFile(files->noteFilePath(way.title), way.theirs.toUtf8());
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue().eventsToRead() == 0; }, 10000));
        if (way.after)
            way.after(*this, id);
        ASSERT_TRUE(queue().hasQueued());
        held.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));

        EXPECT_EQ(db.fetchNote(id)->rawText, way.row);
        EXPECT_EQ(test::readAll(files->noteFilePath(way.title)), way.row.toUtf8());
        QStringList kept;
        for (const Note &note : db.fetchTrashedNotes()) {
            if (note.title == way.title + QStringLiteral(" (changed on disk)"))
                kept.append(note.rawText);
        }
        EXPECT_EQ(kept, way.kept);
    }
}

TEST_F(VaultEventsTest, ANewFileStoredMeanwhileByAnotherWindowIsNotAddedAgain)
{
    open({QStringLiteral("Kept")});
    test::writeFile(files->noteFilePath(QStringLiteral("New")), "+ new");
    // Another window on the same database stores the file's note after this
    // window read its notes and the file, just before this window writes.
    queue().setNoteWrite([](AppDatabase &database, QList<AppDatabase::NoteWithItems> &notes,
                            const AppDatabase::PrepareWrite &prepare) {
        Note other(QStringLiteral("New"));
        other.rawText = QStringLiteral("+ new");
        database.saveNote(other);
        database.saveNotesWithItems(notes, prepare);
    });
    queue().handle({event(&FileWatcherEvent::added, QStringLiteral("New"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue().hasQueued(); }, 10000));

    int news = 0;
    for (const Note &note : db.fetchAllNotes())
        news += note.title == QStringLiteral("New");
    EXPECT_EQ(news, 1);
}
