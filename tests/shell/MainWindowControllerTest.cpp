/*
 * Drives MainWindowController over a real database, settings file and vault folder in a temporary
 * directory. The tests store notes or write vault files first, then load the window, act through
 * its models, its actions or the URL handler, and compare what the editor, the rendered pane, the
 * database and the files hold. Windows made by one fixture share the database, settings, quick
 * capture and URL handler, which is how effects between windows are seen. Some effects come at
 * once and others by the event loop or a worker thread, so several checks first settle or wait.
 * WindowActionsTest adds recorded dialogs, clipboard and flashes for the note commands.
 */
#include "shell/MainWindowController.h"

#include "TessalyCore/PrefixMapping.h"
#include "browser/NoteListViewModel.h"
#include "browser/TTLManager.h"
#include "capture/QuickCaptureService.h"
#include "database/Connection.h"
#include "editor/EditorViewModel.h"
#include "editor/ExportPaths.h"
#include "export/ActionFeedback.h"
#include "export/URLActionHandler.h"
#include "media/MediaLibrary.h"
#include "platform/DesktopServices.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"
#include "platform/ManualClock.h"
#include "platform/Pasteboard.h"
#include "platform/QuestionText.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "rendered/RenderedViewModel.h"
#include "settings/StorageFolderEvents.h"
#include "shell/AppCommands.h"
#include "shell/URLActionBridge.h"
#include "shell/WindowDialogs.h"
#include "shell/WindowFlash.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/VaultFileSystem.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

// The tests write these settings behind the window's back, so the spelling has to match the keys
// the controller reads. The pane keys hold booleans, the vault key holds bytes.
const QString showRenderedPane = QStringLiteral("showRenderedPane");
const QString showTextPane = QStringLiteral("showTextPane");
const QString vaultKey = QStringLiteral("vaultBookmarkData");

// The order of the members matters. The directory comes first so that it is removed last, and the
// objects the window refers to stand before it so that they are there when it is built and still
// there when it goes.
struct MainWindowControllerTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    // Before the files the tests write, so that those count as newer.
    ManualClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc())};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), clock, &settings};
    QuickCaptureService capture{settings, &db};
    URLActionHandler urlActions;
    // The initializer calls makeWindow, which reads db, settings, capture and urlActions, so this
    // member has to stay below them. The window is built but not loaded: a test can still store
    // notes before calling load.
    std::unique_ptr<MainWindowController> window = makeWindow();

    void SetUp() override
    {
        // The active vault and media folders are kept outside the fixture, so what an earlier test
        // in the same process left there has to be cleared.
        setActiveVaultURL({});
        setActiveExternalMediaURL({});
    }

    // Gives a further window over the same database, settings, quick capture and URL handler. The
    // caller owns it and has to load it.
    std::unique_ptr<MainWindowController> makeWindow()
    {
        return std::make_unique<MainWindowController>(db, settings, capture, urlActions);
    }

    qint64 store(const QString &title, const QString &text = {}, bool pinned = false)
    {
        // Moves the clock on before the note is stamped, so notes stored one after another have
        // different times and the newest can be told from the rest. Several tests count on the
        // last one stored being opened first.
        clock.advance(1);
        Note note(title, clock);
        note.rawText = text;
        note.isPinned = pinned;
        db.saveNote(note);
        return *note.id;
    }
    // The note must exist, as the result is dereferenced unchecked. One in the trash still counts:
    // tests read its deletedAt this way.
    Note row(qint64 id) { return *db.fetchNote(id); }
    // Titles of the notes outside the trash, in the order the database gives them.
    QStringList liveTitles()
    {
        QStringList titles;
        for (const Note &note : db.fetchAllNotes())
            titles << note.title;
        return titles;
    }
    NoteListViewModel &list() { return window->noteList(); }
    EditorViewModel &editor() { return window->editor(); }
    std::optional<qint64> selected() { return window->noteList().selectedNoteId(); }

    QString folder(const QString &name)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(name));
        // Canonical, so that the path compares equal to what the window reports even where the
        // temporary directory is reached through a symbolic link.
        return QDir(dir.filePath(name)).canonicalPath();
    }
    // Changes the setting and nothing else. A window takes it up when it loads, when reloadVault
    // is called, or after notifyVaultChanged.
    void chooseVault(const QString &path) { settings.setData(vaultKey, FolderBookmark::bookmarkData(path)); }
    // The vault chosen: a folder holding the file of a note stored with
    // `text`; the path of that file.
    QString chooseVaultWithNote(const QString &title, const QString &text)
    {
        const QString vaultPath = folder(QStringLiteral("vault"));
        // A VaultManager of the test's own, with its own echo tracker, creates the folders and
        // names the file. The window's vault has no part in the write.
        VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
        files.ensureDirectories();
        test::writeFile(files.noteFilePath(title), text.toUtf8());
        chooseVault(vaultPath);
        return files.noteFilePath(title);
    }
    void hidePane(const QString &key) { settings.setBool(key, false); }
    // A pane whose key was never written counts as shown.
    bool shown(const QString &key) { return settings.boolValue(key, true); }
    // Several rounds, because handling one posted event can post another. This does not wait for a
    // timer or a worker thread to finish; where those matter the tests use qWaitFor.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// Loading -----------------------------------------------------------------

TEST_F(MainWindowControllerTest, LoadsOnceAndOpensTheFirstLiveNoteInListOrder)
{
    // Stored in the order Plain, Pinned, Newest, so the expected note is neither the oldest nor
    // the newest: being pinned is what puts it first in the list.
    const qint64 plain = store(QStringLiteral("Plain"), QStringLiteral("+ a"));
    const qint64 pinned = store(QStringLiteral("Pinned"), QStringLiteral("! b"), true);
    store(QStringLiteral("Newest"));

    window->load();
    EXPECT_TRUE(window->hasLoaded());
    EXPECT_EQ(selected(), pinned);
    EXPECT_EQ(editor().noteId(), pinned);
    EXPECT_EQ(editor().text(), QStringLiteral("! b"));
    EXPECT_EQ(window->rendered().noteId(), pinned);
    ASSERT_TRUE(window->currentNote());
    EXPECT_EQ(window->currentNote()->id, pinned);
    EXPECT_EQ(capture.currentNoteTitle(), QStringLiteral("Pinned"));
    EXPECT_EQ(capture.targetNoteId(), pinned);

    // A second load must do nothing. If it ran the set-up again, it would go back to the pinned
    // note and lose the selection made here.
    list().setSelectedNoteId(plain);
    window->load();
    EXPECT_EQ(selected(), plain);
}

// With no note and no vault, load makes one note itself, so the editor has something to show. Its
// title carries a date, and the manual clock stands in 2026.
TEST_F(MainWindowControllerTest, AnEmptyDatabaseGetsADatedNote)
{
    window->load();
    const QStringList titles = liveTitles();
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(editor().noteTitle(), titles.first());
    EXPECT_TRUE(titles.first().contains(QStringLiteral("2026"))) << titles.first().toStdString();
    EXPECT_EQ(selected(), db.fetchAllNotes().first().id);
}

TEST_F(MainWindowControllerTest, ANewWindowOpensTheNoteItWasOpenedForAndTakesTheRequestOnce)
{
    Note requested(QStringLiteral("Requested"), clock);
    // The id is set by hand so that the request can name it. The note is also older than First,
    // which would be opened if the request were ignored.
    requested.id = 42;
    db.saveNote(requested);
    const qint64 first = store(QStringLiteral("First"));
    urlActions.setPendingNewWindowNoteId(42);

    window->load();
    EXPECT_EQ(selected(), 42);
    EXPECT_EQ(editor().noteTitle(), QStringLiteral("Requested"));
    EXPECT_FALSE(urlActions.pendingNewWindowNoteId());

    // The first window used the request up, so this one falls back to the list order and opens
    // First.
    auto second = makeWindow();
    second->load();
    EXPECT_EQ(second->noteList().selectedNoteId(), first);
}

// A file opened with the program is stored with its text alone; the window
// opened for it derives its items once: the row and the rendered pane get
// them from the editor's sync, and a quit right after the window loaded the
// note still waits for them.
TEST_F(MainWindowControllerTest, AFileOpenedWithTheProgramGetsItsItemsFromTheWindowOpenedForIt)
{
    // One line for each of three item types: # gives a heading, + a task and ! a highlight. The
    // expected items further down are these lines with the prefix taken off.
    const QByteArray text = "# Trip\n+ pack\n! tickets";
    for (const bool quitAtOnce : {false, true}) {
        SCOPED_TRACE(quitAtOnce ? "quit at once" : "left to settle");
        const QString path = dir.filePath(quitAtOnce ? QStringLiteral("Quit.tessaly") : QStringLiteral("Trip.tessaly"));
        test::writeFile(path, text);
        ASSERT_TRUE(urlActions.openFile(QUrl::fromLocalFile(path), db));
        // openFile leaves the id of the stored note as the request for a new window; the window
        // made below picks it up on load, just as it would a request set by hand.
        const std::optional<qint64> id = urlActions.pendingNewWindowNoteId();
        ASSERT_TRUE(id);
        EXPECT_TRUE(db.fetchItems(*id).isEmpty());

        auto opened = makeWindow();
        opened->load();
        ASSERT_EQ(opened->editor().noteId(), id);
        if (quitAtOnce) {
            // Emits the signal without ending the program. The direct connection makes
            // invokeMethod return after the emission, so the items can be read straight away
            // without a turn of the event loop.
            ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        } else {
            // The rendered pane is built on a worker thread, hence the wait. The text has a single
            // heading, so a single section is expected.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !opened->rendered().sections().isEmpty(); }, 10000));
            const QList<RenderedSection> &sections = opened->rendered().sections();
            ASSERT_EQ(sections.size(), 1);
            EXPECT_EQ(sections.first().heading, QStringLiteral("Trip"));
        }
        QStringList items;
        for (const NoteItem &item : db.fetchItems(*id))
            items << item.type.rawValue() + QLatin1Char(':') + item.content;
        // The same in both rounds: quitting at once must lose no item, and waiting must not store
        // one twice.
        EXPECT_EQ(items, (QStringList{"heading:Trip", "task:pack", "highlight:tickets"}));
        EXPECT_EQ(row(*id).rawText, QString::fromUtf8(text));
    }
}

TEST_F(MainWindowControllerTest, AFailedReadOfTheNotesSelectsNothingButStillOpensWaitingFiles)
{
    QStringList opened;
    // Replaces the real opener by one that notes the file names, so /a.md and /b.md need not
    // exist.
    urlActions.setFileOpener([&](const QUrl &url, AppDatabase &) { opened << url.fileName(); });
    urlActions.openFiles({QUrl::fromLocalFile(QStringLiteral("/a.md")), QUrl::fromLocalFile(QStringLiteral("/b.md"))});
    // With the table renamed, reading the notes fails as an SQL error, which is a different case
    // from an empty database.
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("ALTER TABLE note RENAME TO note_gone")); });

    LogCapture logs(log::contentView());
    window->load();
    EXPECT_FALSE(selected());
    ASSERT_FALSE(logs.lines().isEmpty());
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("Failed to initialize: ")))
        << logs.lines().first().toStdString();
    // The waiting files are handed to the opener in their order, and the queue is empty
    // afterwards, even though the set-up failed before a note was selected.
    EXPECT_EQ(opened, (QStringList{"a.md", "b.md"}));
    EXPECT_TRUE(urlActions.pendingFileURLs().isEmpty());
}

// The URL handler has one delegate at a time. Loading a window makes its bridge the delegate and
// its open-window callback the current one, so the second window replaces the first here.
TEST_F(MainWindowControllerTest, TheURLHandlerTalksToTheWindowSetUpLast)
{
    const qint64 first = store(QStringLiteral("First"));
    window->load();
    EXPECT_EQ(urlActions.appDatabase(), &db);
    EXPECT_EQ(urlActions.delegate(), &window->urlActionBridge());
    EXPECT_EQ(urlActions.delegate()->currentNoteId(), first);

    int opened = 0;
    auto second = makeWindow();
    second->setOpenNewWindow([&] { ++opened; });
    second->load();
    EXPECT_EQ(urlActions.delegate(), &second->urlActionBridge());
    urlActions.openNewWindow()();
    EXPECT_EQ(opened, 1);

    // The delegate must not outlive its window. It becomes null; the handler does not go back to
    // the first window, although that one is still loaded.
    second.reset();
    EXPECT_EQ(urlActions.delegate(), nullptr);
}

// The vault ---------------------------------------------------------------

TEST_F(MainWindowControllerTest, ReconcilesTheVaultAndWiresItIntoTheWindow)
{
    const QString vaultPath = folder(QStringLiteral("vault"));
    // Stored under the title of a vault file that holds other text. The clock stands before the
    // time of the file, so the file counts as newer and its text wins.
    const qint64 changed = store(QStringLiteral("Changed"), QStringLiteral("old"));
    VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
    files.ensureDirectories();
    test::writeFile(files.noteFilePath(QStringLiteral("Changed")), "new");
    test::writeFile(files.noteFilePath(QStringLiteral("Added one")), "+ a");
    test::writeFile(files.noteFilePath(QStringLiteral("Added two")), "+ b");
    chooseVault(vaultPath);

    LogCapture logs(log::contentView());
    window->load();
    // Two files without a note are added (+2), the file of the stored note replaces its text (~1),
    // and nothing is removed (-0).
    EXPECT_EQ(logs.lines(), QStringList{"Vault reconciled: +2 ~1 -0"});
    EXPECT_EQ(row(changed).rawText, QStringLiteral("new"));
    const QUrl vaultURL = QUrl::fromLocalFile(vaultPath);
    EXPECT_EQ(window->context().vaultURL(), vaultURL);
    EXPECT_EQ(activeVaultURL(), vaultURL);
    // The URL handler has to work on the very vault object the window uses, not on a second one
    // over the same folder.
    EXPECT_EQ(urlActions.vaultManager(), window->context().vault());

    // The keeper's watcher reports other programs' changes.
    QSignalSpy events(&window->context().keeper(), &VaultKeeper::vaultEventsReceived);
    test::writeFile(files.noteFilePath(QStringLiteral("From elsewhere")), "x");
    ASSERT_TRUE(events.wait(10000));
}

// Another program's text a write left in a hidden file (the process ended
// before it could keep it) goes to the trash at the vault's pass: the user
// is told once, the note named, the copy's title said.
TEST_F(MainWindowControllerTest, TextsTheVaultsPassKeptInTheTrashAreToldOnce)
{
    const QString title = QStringLiteral("Held open");
    store(title, QStringLiteral("+ mine"));
    const QString path = chooseVaultWithNote(title, QStringLiteral("+ mine"));
    // The vault file itself equals the stored note, so the leftover text beside it is the one
    // thing the pass has to report.
    VaultFileSystem::writeTemporaryBeside(path, "+ mine\n+ a logger's line");
    QSignalSpy told(window.get(), &MainWindowController::noticeRaised);

    window->load();
    ASSERT_EQ(told.count(), 1);
    // takeFirst also removes the record, so the count taken after the reload below starts from
    // zero.
    const QString message = told.takeFirst().at(0).value<NextStartNotice::Notice>().message;
    EXPECT_TRUE(message.contains(QuestionText::quoted(title))) << message.toStdString();
    EXPECT_TRUE(message.contains(QuestionText::quoted(title + QStringLiteral(" (changed on disk)"))))
        << message.toStdString();
    // The leftover text becomes a note of its own under the changed title, with both lines kept;
    // the original note is not merged with it.
    const std::optional<Note> kept = db.fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->rawText, QStringLiteral("+ mine\n+ a logger's line"));

    // Kept once, told once.
    window->reloadVault();
    EXPECT_EQ(told.count(), 0);
}

// Leaving the browser on the note open shows it again (reloadOpenNote): the
// window keeps the banner another window of the note raised, as the note
// and that window keep it.
TEST_F(MainWindowControllerTest, ANoteShownAgainOnLeavingTheBrowserKeepsItsBanner)
{
    const qint64 id = store(QStringLiteral("Shared"), QStringLiteral("+ text"));
    chooseVaultWithNote(QStringLiteral("Shared"), QStringLiteral("+ text"));
    window->load();
    const std::unique_ptr<MainWindowController> other = makeWindow();
    other->load();
    ASSERT_EQ(editor().noteId(), std::optional(id));
    ASSERT_EQ(other->editor().noteId(), std::optional(id));
    // The flag belongs to the note as both windows see it: setting it through one editor shows in
    // the other at once.
    editor().setExternallyModified(true);
    ASSERT_TRUE(other->editor().externallyModified());

    // Opening and closing the browser with the selection unchanged makes this window load the same
    // note again. A reload that started from a clean state would drop the banner in both windows.
    other->setBrowsing(true);
    other->setBrowsing(false);
    EXPECT_TRUE(other->editor().externallyModified());
    EXPECT_TRUE(editor().externallyModified());
}

TEST_F(MainWindowControllerTest, ADeferredVaultPassShowsTheStoredNoteFirstAndNeverAddsOneTooMany)
{
    // With a note stored, the window opens it before the vault is looked
    // at; with none, it waits for the vault's notes rather than making a
    // new one that the vault's notes would join.
    struct Case {
        const char *name;
        bool noteStored;
        const char *reconciled; // the stored note's file is newer than the note
    };
    for (const Case &c : {Case{"a note stored", true, "Vault reconciled: +1 ~1 -0"},
                          Case{"nothing stored", false, "Vault reconciled: +1 ~0 -0"}}) {
        SCOPED_TRACE(c.name);
        // Each round needs a window that has not loaded yet and an empty list of live notes, so
        // both are renewed before anything is stored.
        window = makeWindow();
        for (const QString &title : liveTitles())
            db.deleteNote(*db.fetchNoteByTitle(title)->id);
        const std::optional<qint64> stored =
            c.noteStored ? std::optional(store(QStringLiteral("Stored"), QStringLiteral("+ s"))) : std::nullopt;
        // A folder for each case, so that the files of the first round are not found in the
        // second.
        const QString vaultPath = folder(QStringLiteral("vault-") + QString::fromLatin1(c.name));
        VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
        files.ensureDirectories();
        if (stored)
            test::writeFile(files.noteFilePath(QStringLiteral("Stored")), "+ s");
        test::writeFile(files.noteFilePath(QStringLiteral("From the vault")), "+ v");
        chooseVault(vaultPath);

        LogCapture logs(log::contentView());
        window->load(MainWindowController::VaultPass::deferred);
        // An empty log shows that the pass has not run: reconciling would have written its line by
        // now.
        EXPECT_TRUE(logs.lines().isEmpty());
        // Pending means that the window has no note yet and is waiting for the vault, so it holds
        // just where nothing was stored. The selection and the number of live notes must agree
        // with that.
        EXPECT_EQ(window->isFirstNotePending(), !stored);
        EXPECT_EQ(selected(), stored);
        EXPECT_EQ(liveTitles().size(), stored ? 1 : 0);

        window->runVaultPass();
        EXPECT_EQ(logs.lines(), QStringList{QString::fromLatin1(c.reconciled)});
        QStringList titles = liveTitles();
        titles.sort();
        EXPECT_EQ(titles, stored ? (QStringList{"From the vault", "Stored"}) : QStringList{"From the vault"});
        // With a stored note, that one stays open even though the vault adds another. Without one,
        // the note from the vault is the sole title and becomes the open one; a dated note beside
        // it would show up in the titles compared above.
        const std::optional<Note> first = db.fetchNoteByTitle(stored ? QStringLiteral("Stored") : titles.first());
        ASSERT_TRUE(first);
        EXPECT_EQ(selected(), first->id);
        EXPECT_EQ(editor().noteId(), first->id);

        // Once is enough; the watcher runs from the pass on.
        window->runVaultPass();
        // The line count stays at one because the second call does not reconcile again.
        EXPECT_EQ(logs.lines().size(), 1);
        QSignalSpy events(&window->context().keeper(), &VaultKeeper::vaultEventsReceived);
        test::writeFile(files.noteFilePath(QStringLiteral("From elsewhere")), "x");
        ASSERT_TRUE(events.wait(10000));
        // Ends this window and its vault before the next round deletes the notes.
        window.reset();
    }
}

// The window shows the stored note before the vault's pass; when the pass
// takes a newer text of that note from its file, the editor shows it, or,
// when something was typed meanwhile, raises the banner. Either way the text
// the editor showed first is not stored back over the newer one.
TEST_F(MainWindowControllerTest, ANewerFileOfTheOpenNoteTakenByTheVaultPassReachesTheEditor)
{
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed before the pass" : "nothing typed");
        window = makeWindow();
        for (const QString &title : liveTitles())
            db.deleteNote(*db.fetchNoteByTitle(title)->id);
        const qint64 id = store(QStringLiteral("Old"), QStringLiteral("+ old"));
        // A folder of its own for each round keeps the file of the first one out of the second.
        const QString vaultPath = folder(typed ? QStringLiteral("vault-typed") : QStringLiteral("vault-untouched"));
        VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
        files.ensureDirectories();
        const QString file = files.noteFilePath(QStringLiteral("Old"));
        test::writeFile(file, "+ newer text");
        chooseVault(vaultPath);

        window->load(MainWindowController::VaultPass::deferred);
        ASSERT_EQ(editor().noteId(), id);
        // The window must still show the database's text here, or the rest would not test the
        // change from old to newer.
        ASSERT_EQ(editor().text(), QStringLiteral("+ old"));
        if (typed)
            editor().setText(QStringLiteral("+ old, typed"));
        // Nothing typed: the editor goes from "+ old" to "+ newer text" and no banner is raised.
        // Typed before: the editor keeps "+ old, typed" and raises the banner, and the file keeps
        // its newer text in both rounds.
        window->runVaultPass();
        // Waits for the editor's delayed sync, since a late store of the old text is what could
        // overwrite the file. Checking earlier would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor().isSyncPending(); }, 10000));
        QCoreApplication::processEvents();

        EXPECT_EQ(test::readAll(file), QByteArray("+ newer text"));
        EXPECT_EQ(editor().externallyModified(), typed);
        EXPECT_EQ(editor().text(), typed ? QStringLiteral("+ old, typed") : QStringLiteral("+ newer text"));
        if (!typed) {
            EXPECT_EQ(db.fetchNote(id)->rawText, QStringLiteral("+ newer text"));
        }
        window.reset();
    }
}

TEST_F(MainWindowControllerTest, AVaultThatCannotBeReachedStaysChosenAndTheWindowRunsWithoutIt)
{
    // The parent folder does not exist either. That makes it visible below if loading created
    // folders at the place of an unmounted vault.
    const QString missing = dir.filePath(QStringLiteral("unmounted/vault"));
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    test::writeFile(notAFolder, "x");
    const QString media = folder(QStringLiteral("media"));

    for (const QString &path : {missing, notAFolder}) {
        window = makeWindow();
        // Empties the table for each path, so that the single note expected at the end is one this
        // load has made.
        db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DELETE FROM note")); });
        settings.setData(vaultKey, path.toUtf8());
        settings.setData(QStringLiteral("externalMediaBookmarkData"), FolderBookmark::bookmarkData(media));

        LogCapture logs(log::contentView());
        window->load();
        EXPECT_EQ(logs.lines(), QStringList{"Failed to access vault bookmark"}) << path.toStdString();
        // Compared byte for byte: a vault out of reach must stay chosen, so that it can be used
        // again once its folder is back.
        EXPECT_EQ(settings.dataValue(vaultKey), path.toUtf8());
        EXPECT_FALSE(window->context().vault());
        EXPECT_TRUE(activeVaultURL().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("unmounted"))));
        // The media folder is set up on its own, and the failure of the vault must not keep it
        // from becoming active.
        EXPECT_EQ(activeExternalMediaURL(), QUrl::fromLocalFile(media));
        // Without the vault the window does not wait for notes from it; it makes and selects one
        // as for an empty database.
        EXPECT_EQ(liveTitles().size(), 1);
        EXPECT_TRUE(selected());
    }
}

TEST_F(MainWindowControllerTest, AnUnreadableVaultSettingsFileGivesTheFixedDisplayDefaults)
{
    const QString vaultPath = folder(QStringLiteral("vault"));
    VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
    files.ensureDirectories();
    // Valid JSON with a number in place of a list, so the settings cannot be read as what they
    // should be.
    test::writeFile(files.settingsFilePath(), "{\"defaultHiddenCategories\": 3}");
    // Differs from the fixed defaults on purpose. Had the window fallen back to the program's own
    // settings, the list below would be just "code".
    settings.setString(QStringLiteral("defaultUpliftedCategories"), QStringLiteral("[\"code\"]"));
    chooseVault(vaultPath);

    window->load();
    EXPECT_EQ(window->rendered().vaultSettings(), VaultSettings::defaults());
    EXPECT_EQ(window->rendered().vaultSettings()->defaultUpliftedCategories,
              (QStringList{"task", "highlight", "question", "quotation"}));
}

TEST_F(MainWindowControllerTest, ReloadingTheVaultFollowsTheSettingQuietly)
{
    window->load();
    const qint64 open = *selected();
    const QString vaultPath = folder(QStringLiteral("vault"));
    chooseVault(vaultPath);

    // The capture spans both reloads, and the last check wants it empty: unlike load, reloadVault
    // writes no line to this log, neither for gaining a vault nor for losing one.
    LogCapture logs(log::contentView());
    window->reloadVault();
    EXPECT_EQ(window->context().vaultURL(), QUrl::fromLocalFile(vaultPath));
    EXPECT_EQ(activeVaultURL(), QUrl::fromLocalFile(vaultPath));
    // Taking up an empty folder as a vault creates its .tessaly entry.
    EXPECT_TRUE(QFileInfo::exists(vaultPath + QStringLiteral("/.tessaly")));

    // With the key gone the reload gives up the vault and clears the active URL, while the open
    // note stays selected.
    settings.remove(vaultKey);
    window->reloadVault();
    EXPECT_FALSE(window->context().vault());
    EXPECT_TRUE(activeVaultURL().isEmpty());
    EXPECT_EQ(selected(), open);
    EXPECT_TRUE(logs.lines().isEmpty());
}

TEST_F(MainWindowControllerTest, EveryLoadedWindowFollowsAFolderChangeMadeInAnyWindow)
{
    std::unique_ptr<MainWindowController> second = makeWindow();
    // Left unloaded for the whole test, to show that the vault belongs to the database and not to
    // a window's own set-up.
    std::unique_ptr<MainWindowController> unloaded = makeWindow();
    window->load();
    second->load();
    const QString vaultPath = folder(QStringLiteral("vault"));
    chooseVault(vaultPath);
    // The setting alone tells no window. The notification does, and settle gives the windows their
    // turns to follow it.
    StorageFolderEvents::shared().notifyVaultChanged();
    settle();
    EXPECT_EQ(window->context().vaultURL(), QUrl::fromLocalFile(vaultPath));
    EXPECT_EQ(second->context().vaultURL(), QUrl::fromLocalFile(vaultPath));
    // One vault for every window over the database, loaded or not.
    EXPECT_EQ(unloaded->context().vaultURL(), QUrl::fromLocalFile(vaultPath));

    settings.remove(vaultKey);
    StorageFolderEvents::shared().notifyVaultChanged();
    settle();
    EXPECT_FALSE(window->context().vault());
    EXPECT_FALSE(second->context().vault());

    const QString media = folder(QStringLiteral("media"));
    settings.setData(QStringLiteral("externalMediaBookmarkData"), FolderBookmark::bookmarkData(media));
    StorageFolderEvents::shared().notifyMediaStorageChanged();
    // No settle here: the media folder is already in force when the notification returns.
    EXPECT_EQ(activeExternalMediaURL(), QUrl::fromLocalFile(media));
}

// The sweep starts with the window's set-up, so there is no manager before load, and taking up a
// vault makes a new one.
TEST_F(MainWindowControllerTest, TheSetUpSweepsExpiredNotesAtOnceAndEachSetUpHasItsOwnSweep)
{
    Note expired(QStringLiteral("Expired"), clock);
    expired.ttlEnabled = true;
    expired.ttlDays = 1;
    db.saveNote(expired);
    store(QStringLiteral("Kept"));
    // Two days of seconds, 172800, against a time to live of one day, so Expired is well past its
    // end. Kept has no time to live set and must survive the same jump.
    clock.advance(2 * 86400);
    EXPECT_FALSE(window->timeToLiveManager());

    window->load();
    TTLManager *first = window->timeToLiveManager();
    ASSERT_TRUE(first);
    QSignalSpy swept(first, &TTLManager::swept);
    // The spy is attached after load, so the signal has to come from a later turn of the event
    // loop. A sweep done within load would be missed and the wait would fail.
    ASSERT_TRUE(swept.wait(10000));
    // An expired note goes to the trash and is not removed for good, so its row can still be read.
    EXPECT_TRUE(row(*expired.id).deletedAt);
    EXPECT_EQ(liveTitles(), QStringList{"Kept"});

    chooseVault(folder(QStringLiteral("vault")));
    window->reloadVault();
    EXPECT_NE(window->timeToLiveManager(), first);
}

// Selection ----------------------------------------------------------------

TEST_F(MainWindowControllerTest, ASelectionChangeWritesThePreviousNoteBeforeOpeningTheNext)
{
    const qint64 a = store(QStringLiteral("A"), QStringLiteral("a"));
    const qint64 b = store(QStringLiteral("B"), QStringLiteral("b"));
    window->load();
    list().setSelectedNoteId(a);
    // Not flushed, so the edit so far lives in the editor alone; the change of selection has to
    // write it.
    editor().setText(QStringLiteral("a edited"));

    // The order matters: A must be written while the editor still holds it, as its text is
    // replaced by B's right after.
    list().setSelectedNoteId(b);
    EXPECT_EQ(row(a).rawText, QStringLiteral("a edited"));
    EXPECT_EQ(editor().noteId(), b);
    EXPECT_EQ(editor().text(), QStringLiteral("b"));
    EXPECT_EQ(window->rendered().noteId(), b);
    EXPECT_EQ(window->currentNote()->id, b);
    EXPECT_EQ(capture.targetNoteId(), b);

    // With nothing selected quick capture shows no title, yet it keeps its last target, so
    // captured text still has a note to go to.
    list().setSelectedNoteId(std::nullopt);
    EXPECT_TRUE(capture.currentNoteTitle().isEmpty());
    EXPECT_EQ(capture.targetNoteId(), b);
}

TEST_F(MainWindowControllerTest, ANoteThatCannotBeReadIsLoggedAndTheEditorKeepsItsNote)
{
    const qint64 a = store(QStringLiteral("A"), QStringLiteral("a"));
    window->load();
    db.dbQueue().write([](Connection &c) { c.execute(QStringLiteral("ALTER TABLE note RENAME TO note_gone")); });

    LogCapture logs(log::contentView());
    // No note needs to have this id. The renamed table makes the read itself fail, and that
    // failure is what gets logged.
    list().setSelectedNoteId(a + 1);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("Failed to load note %1: ").arg(a + 1)))
        << logs.lines().first().toStdString();
    // A failed load leaves the editor and the current note together on A, so typing goes on in the
    // note that is shown.
    EXPECT_EQ(editor().noteId(), a);
    EXPECT_EQ(window->currentNote()->id, a);
}

TEST_F(MainWindowControllerTest, APendingSelectionIsTakenOnceAndReloadsAnOpenNote)
{
    const qint64 a = store(QStringLiteral("A"), QStringLiteral("a"));
    const qint64 b = store(QStringLiteral("B"), QStringLiteral("b"));
    window->load();
    ASSERT_EQ(selected(), b);

    // Another note: the browser closes, its search ends, the note opens.
    window->openBrowser();
    list().setSearching(true);
    list().setSearchQuery(QStringLiteral("a"));
    // The window takes the request inside this call: the checks follow without a turn of the event
    // loop, and the request is already gone.
    urlActions.setPendingSelectNoteId(a);
    EXPECT_FALSE(urlActions.pendingSelectNoteId());
    EXPECT_FALSE(window->isBrowsing());
    EXPECT_FALSE(list().isSearching());
    EXPECT_TRUE(list().searchQuery().isEmpty());
    EXPECT_EQ(selected(), a);
    EXPECT_EQ(editor().text(), QStringLiteral("a"));

    // The open note, changed in the database: shown again from the top.
    Note changed = row(a);
    changed.rawText = QStringLiteral("prepended\na");
    // Stored behind the editor's back, so the selection does not change. The request for the same
    // id must still load the note again, or the editor would go on showing "a".
    db.saveNote(changed);
    // Clears what earlier loads left, so that a true value below can come from this request alone.
    window->rendered().clearShouldScrollToTop();
    urlActions.setPendingSelectNoteId(a);
    EXPECT_FALSE(urlActions.pendingSelectNoteId());
    EXPECT_EQ(editor().text(), QStringLiteral("prepended\na"));
    EXPECT_TRUE(window->rendered().shouldScrollToTop());
    EXPECT_EQ(window->rendered().noteId(), a);
}

TEST_F(MainWindowControllerTest, APendingBrowseQueryOpensTheBrowser)
{
    window->load();
    // An empty query is still a request: it opens the browser without a search. No request is a
    // different state, the unset optional that is checked below.
    const struct {
        QString query;
        bool searching;
    } cases[] = {{QStringLiteral("plan"), true}, {QString(), false}};
    for (const auto &c : cases) {
        // Closed before each case, so that the open browser checked below is the work of this
        // request.
        window->closeBrowser();
        urlActions.setPendingBrowseQuery(c.query);
        EXPECT_FALSE(urlActions.pendingBrowseQuery());
        EXPECT_TRUE(window->isBrowsing());
        EXPECT_EQ(list().searchQuery(), c.query);
        EXPECT_EQ(list().isSearching(), c.searching);
    }
}

// Panes --------------------------------------------------------------------

TEST_F(MainWindowControllerTest, TheNoteBrowserShowsAHiddenPaneOnlyWhileItIsOpen)
{
    const qint64 a = store(QStringLiteral("A"));
    const qint64 b = store(QStringLiteral("B"));
    window->load();
    // The panes' state before the browser opens, which closing it has to bring back. A case with
    // both hidden is left out, as the window keeps at least one pane.
    const struct {
        const char *name;
        bool rendered;
        bool text;
    } cases[] = {{"both shown", true, true}, {"text hidden", true, false}, {"rendered hidden", false, true}};
    for (const auto &c : cases) {
        settings.setBool(showRenderedPane, c.rendered);
        settings.setBool(showTextPane, c.text);
        // Shown first, so that the check further down proves that opening the browser ends it.
        window->setShowingCheatSheet(true);

        window->openBrowser();
        EXPECT_TRUE(shown(showRenderedPane) && shown(showTextPane)) << c.name;
        EXPECT_FALSE(window->isShowingCheatSheet()) << c.name;
        // The highlight starts on the open note, B, as the later of the two stored.
        EXPECT_EQ(window->highlightedNoteId(), b) << c.name;

        // The rendered pane previews the highlighted row until the browser
        // closes, then shows the open note again.
        window->setHighlightedNoteId(a);
        EXPECT_EQ(window->rendered().noteId(), a) << c.name;
        window->closeBrowser();
        EXPECT_EQ(window->rendered().noteId(), b) << c.name;
        EXPECT_EQ(shown(showRenderedPane), c.rendered) << c.name;
        EXPECT_EQ(shown(showTextPane), c.text) << c.name;
    }
}

// Showing the cheat sheet needs the rendered pane, so it is turned on for as long as the sheet is
// up. Hiding the sheet restores the earlier choice and does not simply hide the pane.
TEST_F(MainWindowControllerTest, TheCheatSheetShowsAHiddenRenderedPaneOnlyWhileItIsOpen)
{
    for (bool renderedShown : {true, false}) {
        settings.setBool(showRenderedPane, renderedShown);
        window->toggleCheatSheet();
        EXPECT_TRUE(shown(showRenderedPane));
        window->toggleCheatSheet();
        EXPECT_EQ(shown(showRenderedPane), renderedShown);
    }
}

TEST_F(MainWindowControllerTest, TheMediaBrowserTakesOverTheRenderedPaneTheNoteBrowserHadShown)
{
    window->load();
    int loads = 0;
    QObject media;
    // The callback counts how often the window asks the media model to load.
    window->setMediaBrowserModel(&media, [&] { ++loads; });
    editor().setCursorLine(3);
    window->openMediaBrowser();
    // Opening twice is one opening: the load count stays at one and the remembered cursor line is
    // still 3.
    window->openMediaBrowser();
    EXPECT_EQ(window->mediaBrowseCursorLine(), 3);
    EXPECT_EQ(loads, 1);
    window->closeMediaBrowser();

    // Hidden before the note browser opens, which then shows the pane for its own use. The media
    // browser takes over from that state.
    hidePane(showRenderedPane);
    window->openBrowser();
    ASSERT_TRUE(shown(showRenderedPane));
    window->openMediaBrowser();
    EXPECT_FALSE(window->isBrowsing());
    EXPECT_TRUE(window->isMediaBrowsing());
    EXPECT_EQ(window->leftPane(), MainWindowController::LeftPane::mediaBrowser);
    EXPECT_TRUE(shown(showRenderedPane));
    // The pane is visible at this moment, but just because the note browser had shown it. What
    // must be remembered is the user's own choice, hidden, or the pane would stay open after the
    // browsers close.
    EXPECT_TRUE(window->mediaPaneWasHidden());
    EXPECT_EQ(loads, 2);

    // Back to the note browser, which shows the pane for itself again.
    window->swapToNotes();
    EXPECT_FALSE(window->isMediaBrowsing());
    EXPECT_TRUE(window->isBrowsing());
    EXPECT_TRUE(shown(showRenderedPane));
    // The hidden state has come through note browser, media browser and note browser again, and is
    // restored at the last closing.
    window->closeBrowser();
    EXPECT_FALSE(shown(showRenderedPane));
}

// Settings take the place of the browsers and the cheat sheet. Closing them brings the note
// browser back just when it was open before, and the memory of that is then cleared.
TEST_F(MainWindowControllerTest, TheSettingsCloseBothBrowsersAndReopenTheNoteBrowser)
{
    window->load();
    const struct {
        bool browsing;
    } cases[] = {{true}, {false}};
    for (const auto &c : cases) {
        window->setBrowsing(c.browsing);
        window->setShowingCheatSheet(true);
        window->openSettings();
        EXPECT_TRUE(window->isShowingSettings());
        EXPECT_TRUE(window->settingsToolbarVisible());
        EXPECT_FALSE(window->isBrowsing());
        EXPECT_FALSE(window->isShowingCheatSheet());

        window->setSettingsToolbarVisible(false);
        // Leaves nothing to sync, so the pending sync checked below can come from closing the
        // settings and from nothing else.
        editor().flush();
        ASSERT_FALSE(editor().isSyncPending());
        // Goes through the action's setter, as a menu would, so the binding has to do the same
        // work as the window's own closing.
        window->actions().showSettings.set(false);
        EXPECT_FALSE(window->actions().showSettings.get());
        EXPECT_EQ(window->isBrowsing(), c.browsing);
        EXPECT_FALSE(window->wasBrowsingBeforeSettings());
        EXPECT_TRUE(editor().isSyncPending());
    }
}

TEST_F(MainWindowControllerTest, TheMinimumSizeFollowsThePanesAndTheLastPaneStays)
{
    QSignalSpy sizes(window.get(), &MainWindowController::minimumWindowSizeChanged);
    // Each visible pane asks for 300 in width: 600 with both shown, 300 with one. The height does
    // not change.
    EXPECT_EQ(window->minimumWindowSize(), QSize(600, 400));
    window->toggleTextPane();
    EXPECT_EQ(window->minimumWindowSize(), QSize(300, 400));
    // The text pane is hidden by now, so this would hide the last one. The request is refused and
    // the size stays as it is.
    window->toggleRenderedPane();
    EXPECT_TRUE(shown(showRenderedPane));
    window->actions().toggleTextPane();
    EXPECT_EQ(window->minimumWindowSize(), QSize(600, 400));
    window->actions().toggleRenderedPane();
    window->toggleTextPane();
    EXPECT_TRUE(shown(showTextPane));
    EXPECT_EQ(window->minimumWindowSize(), QSize(300, 400));
    // Three changes for five toggles: 600 to 300, back to 600, and to 300 again. The two refused
    // toggles must not send the signal.
    ASSERT_EQ(sizes.count(), 3);
    EXPECT_EQ(sizes.at(2).at(0).toSize(), QSize(300, 400));
}

TEST_F(MainWindowControllerTest, TheLeftPaneAndTheTitleOverrideFollowTheBrowsers)
{
    const qint64 a = store(QStringLiteral("Alpha"));
    window->load();
    settle();
    EXPECT_EQ(window->leftPane(), MainWindowController::LeftPane::editor);
    EXPECT_FALSE(window->titleOverride());

    window->openBrowser();
    window->setHighlightedNoteId(a);
    EXPECT_EQ(window->leftPane(), MainWindowController::LeftPane::noteBrowser);
    EXPECT_EQ(window->titleOverride(), QStringLiteral("Alpha"));
    // An id without a note gives no title, so the override is dropped instead of keeping "Alpha".
    window->setHighlightedNoteId(a + 100);
    EXPECT_FALSE(window->titleOverride());

    // Without a media model the left pane shows the editor.
    window->openMediaBrowser();
    EXPECT_EQ(window->leftPane(), MainWindowController::LeftPane::editor);
    QObject media;
    window->setMediaBrowserModel(&media, {});
    EXPECT_EQ(window->leftPane(), MainWindowController::LeftPane::mediaBrowser);
}

// Shared services -----------------------------------------------------------

TEST_F(MainWindowControllerTest, CapturedTextJoinsTheWindowShowingItsNoteOnLinesOfItsOwn)
{
    const struct {
        QString text;
        // The caret's line.
        int line;
        QString expected;
        bool captured;
    } cases[] = {
        // As a note no window shows takes it: nothing after the markup.
        {QString(), 0, QStringLiteral("+ m"), true},
        {QStringLiteral("t"), 0, QStringLiteral("t\n+ m"), true},
        {QStringLiteral("t\n"), 0, QStringLiteral("t\n+ m"), true},
        // An empty last line the caret is on is the one being typed: it
        // stays last.
        {QStringLiteral("t\n"), 1, QStringLiteral("t\n+ m\n"), true},
        // A note that would be over the text limit with it keeps its text.
        {QString(QLatin1Char('\n')).repeated(TextLimit::maximumLines), 0,
         QString(QLatin1Char('\n')).repeated(TextLimit::maximumLines), false},
    };
    const qint64 id = store(QStringLiteral("Note"));
    const qint64 elsewhere = store(QStringLiteral("Elsewhere"));
    window->load();
    auto other = makeWindow();
    other->load();
    // Each window shows its own note, so a capture that went to both, or to the wrong one, would
    // show in the other editor.
    list().setSelectedNoteId(id);
    other->noteList().setSelectedNoteId(elsewhere);
    for (const auto &c : cases) {
        editor().setText(c.text);
        // Set after the text, since the line has to exist in the new text for the caret to stand
        // on it.
        editor().setCursorLine(c.line);
        other->editor().setText(QStringLiteral("other"));
        capture.setTargetNoteId(id);
        // The return value tells whether the text was taken; the row over the limit must answer
        // false and leave the editor as it was.
        EXPECT_EQ(capture.capture(QStringLiteral("+ m")), c.captured);
        EXPECT_EQ(editor().text(), c.expected);
        // Stored at once, the window's own edit.
        if (c.captured) {
            EXPECT_EQ(row(id).rawText, c.expected);
        }
        EXPECT_EQ(other->editor().text(), QStringLiteral("other"));
    }
    // Aimed at the other window's note, only that window takes it.
    capture.setTargetNoteId(elsewhere);
    EXPECT_TRUE(capture.capture(QStringLiteral("+ n")));
    EXPECT_EQ(other->editor().text(), QStringLiteral("other\n+ n"));
    // The last row's text, which the first window has held since the loop ended; the capture for
    // the other note must not have touched it.
    EXPECT_EQ(editor().text(), std::end(cases)[-1].expected);
}

// With no window to take the text, quick capture writes to the database itself and starts a new
// line: "first" becomes "first" and "- done". The window loaded later just reads the row.
TEST_F(MainWindowControllerTest, TextCapturedBeforeAnyWindowLoadedIsStoredAndShownByTheFirst)
{
    const qint64 inbox = store(QStringLiteral("Inbox"), QStringLiteral("first"));
    capture.setTargetNoteId(inbox);
    EXPECT_TRUE(capture.capture(QStringLiteral("- done")));
    EXPECT_EQ(row(inbox).rawText, QStringLiteral("first\n- done"));
    window->load();
    EXPECT_EQ(editor().text(), QStringLiteral("first\n- done"));
}

TEST_F(MainWindowControllerTest, TheWindowTitleIsTheOpenNotesOwn)
{
    store(QStringLiteral("Plan"));
    window->load();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plan"));
    QSignalSpy titles(window.get(), &MainWindowController::windowTitleChanged);
    editor().setNoteTitle(QStringLiteral("Plan B"));
    // An untitled note falls back to the program's name in the window title, while quick capture
    // gets the empty title as it is.
    editor().setNoteTitle(QString());
    ASSERT_EQ(titles.count(), 2);
    EXPECT_EQ(titles.at(0).at(0).toString(), QStringLiteral("Plan B"));
    EXPECT_EQ(titles.at(1).at(0).toString(), QStringLiteral("Tessaly"));
    EXPECT_TRUE(capture.currentNoteTitle().isEmpty());
}

TEST_F(MainWindowControllerTest, ThePrefixMappingSettingReachesTheEditorAndQuickCapture)
{
    window->load();
    PrefixMapping stars;
    // Checked because a refused prefix would leave the mapping at its defaults, and the comparison
    // below would then show nothing.
    ASSERT_TRUE(stars.setPrefix(QStringLiteral("|"), ItemType::task));
    // Takes effect as the setting is written, with no reload of the window and no turn of the
    // event loop.
    settings.setString(QStringLiteral("prefixMapping"), stars.rawValue());
    EXPECT_EQ(editor().prefixMapping(), stars);
    EXPECT_EQ(capture.prefixMapping(), stars);
}

// Actions -------------------------------------------------------------------

TEST_F(MainWindowControllerTest, NewNoteRequestsBeforeTheLoopTurnsMakeOneNote)
{
    window->load();
    QSignalSpy flashes(&window->windowFlash(), &WindowFlash::flashRequested);
    // The request is a flag that is served on a later turn, so two of them before the loop runs
    // count as one. Two live notes result: the dated one from load and the new one, with a single
    // flash.
    window->actions().createNote();
    window->actions().createNote();
    settle();
    EXPECT_EQ(liveTitles().size(), 2);
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_EQ(flashes.at(0).at(0).value<RgbaColor>(), window->windowFlash().successColor());

    // A note browser that takes the request first makes the note itself.
    window->requestNewNote();
    list().setPendingNewNote(false);
    settle();
    EXPECT_EQ(liveTitles().size(), 2);
}

TEST_F(MainWindowControllerTest, ANoteThatCouldNotBeCreatedFlashesFailure)
{
    // Two clearly different colours, success first and failure second, let the spy tell from the
    // colour how the command ended.
    window->setFlashColors([] {
        return MainWindowController::FlashColors{RgbaColor{0, 0, 255, 1.0}, RgbaColor{255, 0, 0, 1.0}};
    });
    window->load();
    // Added after load, which has to store its own note in the empty database. From here on SQLite
    // aborts an insert into the note table.
    db.dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON note BEGIN "
                                 "SELECT RAISE(ABORT, 'disk is broken'); END"));
    });
    QSignalSpy flashes(&window->windowFlash(), &WindowFlash::flashRequested);
    window->createNoteNow();
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_EQ(flashes.at(0).at(0).value<RgbaColor>(), (RgbaColor{255, 0, 0, 1.0}));
}

// The editor's failures (a note it could not store, a vault file it could
// not write) come without an answer to anyone: the window flashes them.
TEST_F(MainWindowControllerTest, WhatTheEditorCouldNotWriteFlashesFailure)
{
    window->setFlashColors([] {
        return MainWindowController::FlashColors{RgbaColor{0, 0, 255, 1.0}, RgbaColor{255, 0, 0, 1.0}};
    });
    store(QStringLiteral("Plan"), QStringLiteral("a"));
    window->load();
    // Both kinds of write are blocked, so the test does not depend on which statement the editor
    // uses to store a note.
    db.dbQueue().write([](Connection &c) {
        for (const char *op : {"INSERT", "UPDATE"}) {
            c.execute(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %1 ON note BEGIN "
                                     "SELECT RAISE(ABORT, 'disk is broken'); END")
                          .arg(QString::fromLatin1(op)));
        }
    });
    QSignalSpy flashes(&window->windowFlash(), &WindowFlash::flashRequested);
    editor().setText(QStringLiteral("a edited"));
    // The failed store is reported twice over, by the false result to the caller and by one flash
    // to the user.
    EXPECT_FALSE(editor().flush());
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_EQ(flashes.at(0).at(0).value<RgbaColor>(), (RgbaColor{255, 0, 0, 1.0}));
}

// The search must end together with the browser; otherwise the list would stay filtered by "x"
// after the note has opened.
TEST_F(MainWindowControllerTest, SelectingFromTheBrowserEndsTheSearchAndOpensTheNote)
{
    const qint64 a = store(QStringLiteral("A"), QStringLiteral("a"));
    store(QStringLiteral("B"));
    window->load();
    window->actions().browseNotes.set(true);
    list().setSearching(true);
    list().setSearchQuery(QStringLiteral("x"));
    window->selectNoteFromBrowser(a);
    EXPECT_FALSE(window->actions().browseNotes.get());
    EXPECT_FALSE(list().isSearching());
    EXPECT_TRUE(list().searchQuery().isEmpty());
    EXPECT_EQ(editor().text(), QStringLiteral("a"));
    EXPECT_EQ(window->actions().selectedNote()->id, a);
}

TEST_F(MainWindowControllerTest, ClosingWritesTheEditorsPendingEdits)
{
    const qint64 a = store(QStringLiteral("A"), QStringLiteral("a"));
    window->load();
    editor().setText(QStringLiteral("typed"));
    // The window still exists after this call, so the write must happen here and not wait for its
    // destruction.
    window->closing();
    EXPECT_EQ(row(a).rawText, QStringLiteral("typed"));

    auto other = makeWindow();
    other->load();
    other->editor().setText(QStringLiteral("typed again"));
    // Destroyed without closing being called: the pending edit has to be written on this path too.
    other.reset();
    EXPECT_EQ(row(a).rawText, QStringLiteral("typed again"));
}

// Insertions from other programs ---------------------------------------------

// Every write of a note's row fails, as while another process holds the
// database, until the test lets writes through again.
void refuseNoteWrites(AppDatabase &db, bool refuse)
{
    // Calls have to come in pairs, true and then false. SQLite refuses to create a trigger whose
    // name exists, and to drop one that does not. Writes to other tables go through meanwhile.
    db.dbQueue().write([refuse](Connection &c) {
        for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
            c.execute(refuse ? QStringLiteral("CREATE TRIGGER refused_%1 BEFORE %1 ON note BEGIN "
                                              "SELECT RAISE(ABORT, 'database is locked'); END")
                                   .arg(QString::fromLatin1(op))
                             : QStringLiteral("DROP TRIGGER refused_%1").arg(QString::fromLatin1(op)));
        }
    });
}

// Runs the event loop for up to ten seconds until the row holds the text. The note must exist, as
// the fetched result is dereferenced.
bool waitForRow(AppDatabase &db, qint64 id, const QString &text)
{
    return QTest::qWaitFor([&] { return db.fetchNote(id)->rawText == text; }, 10000);
}

// An add-text is never dropped while the database refuses writes: one a
// window took and stores when the database lets it is a success; one for a
// note no window shows waits for the database, unanswered, and lands once
// when it takes writes again.
TEST_F(MainWindowControllerTest, AddTextWhileWritesAreRefusedIsAnsweredAsItWillEnd)
{
    const qint64 shown = store(QStringLiteral("Shown"), QStringLiteral("first"));
    const qint64 hidden = store(QStringLiteral("Hidden"), QStringLiteral("first"));
    window->load();
    list().setSelectedNoteId(shown);
    // The text grows over the modes: "first" becomes "first", "line" after the append and "line",
    // "first", "line" after the prepend. That is why the row is read again as the base of each
    // step.
    for (const qint64 id : {shown, hidden}) {
        SCOPED_TRACE(row(id).title.toStdString());
        for (const char *mode : {"append", "prepend"}) {
            SCOPED_TRACE(mode);
            const QString before = row(id).rawText;
            const QString expected = QLatin1String(mode) == QLatin1String("append") ? before + QStringLiteral("\nline")
                                                                                      : QStringLiteral("line\n") + before;
            const QString url =
                QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=%2&text=line").arg(id).arg(QLatin1String(mode));
            refuseNoteWrites(db, true);
            // The writes are refused just for the time of this call. The answer has to be settled
            // by then: a result for the note the window shows, a waiting entry for the other.
            const URLActionHandler::Outcome answered = urlActions.handleURL(url);
            refuseNoteWrites(db, false);
            EXPECT_EQ(answered.result.has_value(), id == shown);
            EXPECT_EQ(answered.waiting.has_value(), id == hidden);
            EXPECT_FALSE(answered.error);
            if (id == hidden) {
                // Writes are allowed again, but the event loop has not turned since, so the
                // waiting text cannot have landed yet.
                EXPECT_EQ(row(id).rawText, before);
            }
            EXPECT_TRUE(waitForRow(db, id, expected)) << row(id).rawText.toStdString();
            EXPECT_TRUE(QTest::qWaitFor([this] { return urlActions.waitingTexts() == 0; }, 10000));
            // Read again once no text is waiting, because a second landing would pass the first
            // check and show up here.
            EXPECT_EQ(row(id).rawText, expected);
            if (id == shown) {
                EXPECT_EQ(editor().text(), expected);
            }
        }
    }
}

// A prepend reaches every window showing the note at once, as one edit of
// theirs stored once; the window the links call current shows another note.
TEST_F(MainWindowControllerTest, APrependReachesEveryWindowShowingTheNoteAsOneStoredEdit)
{
    const qint64 id = store(QStringLiteral("Note"), QStringLiteral("old"));
    const qint64 elsewhere = store(QStringLiteral("Elsewhere"));
    window->load();
    list().setSelectedNoteId(id);
    auto second = makeWindow();
    second->load();
    second->noteList().setSelectedNoteId(id);
    // Loaded last, so the URL handler's delegate is this window, and it shows another note. The
    // prepend must find its windows by the note and not by the delegate.
    auto current = makeWindow();
    current->load();
    current->noteList().setSelectedNoteId(elsewhere);
    settle();
    // Set up after settle, so that writes from loading are not counted. The trigger fires for an
    // update that sets rawText, even to the same text, so two windows storing the same prepend
    // would count as two.
    db.dbQueue().write([](Connection &c) {
        c.execute(QStringLiteral("CREATE TABLE noteStores (id INTEGER)"));
        c.execute(QStringLiteral("CREATE TRIGGER counted AFTER UPDATE OF rawText ON note "
                                 "BEGIN INSERT INTO noteStores VALUES (NEW.id); END"));
    });
    const auto stores = [this, id] {
        return db.dbQueue().read([id](Connection &c) {
            return c.fetchInteger(QStringLiteral("SELECT count(*) FROM noteStores WHERE id = ?"), {id});
        });
    };

    const URLActionHandler::Outcome answered =
        urlActions.handleURL(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=prepend&text=top").arg(id));
    ASSERT_TRUE(answered.result);
    EXPECT_EQ(row(id).rawText, QStringLiteral("top\nold"));
    EXPECT_EQ(editor().text(), QStringLiteral("top\nold"));
    EXPECT_EQ(second->editor().text(), QStringLiteral("top\nold"));
    EXPECT_EQ(current->editor().text(), QString());
    // Gives a delayed second store by either window the chance to happen before the count is read.
    settle();
    EXPECT_EQ(stores(), 1);

    // What either window types next keeps it.
    second->editor().setText(QStringLiteral("top\nold typed"));
    EXPECT_TRUE(second->editor().flush());
    EXPECT_EQ(row(id).rawText, QStringLiteral("top\nold typed"));
    EXPECT_EQ(editor().text(), QStringLiteral("top\nold typed"));
}

} // namespace

// Window actions ------------------------------------------------------------

namespace {

// Answers every chooser with the path set beforehand (none: cancel) and
// records what was asked.
struct AnsweringDialogs : WindowDialogs {
    // Stays in force until a test changes it, so later choosers get the same path.
    std::optional<QString> answer;
    // One entry for each save chooser, which makes its size the number of times the user was
    // asked.
    QStringList suggestions;
    int importChoosers = 0;
    QList<std::pair<QString, QString>> printed;

    void chooseSaveFile(const QString &suggestedName, PathAnswer done) override
    {
        suggestions << suggestedName;
        // Answers before returning, so a save or an import is over when the command returns and
        // the tests need not wait.
        done(answer);
    }
    void chooseImportFile(PathAnswer done) override
    {
        ++importChoosers;
        done(answer);
    }
    void print(const QString &bodyHTML, const QString &title) override { printed.append({bodyHTML, title}); }
};

// Keeps the clipboard's forms by MIME type. Text goes in as UTF-8 under text/plain, so it can be
// read like the other forms. Forms pile up until clearContents, so a command that did not clear
// first would leave an old form behind.
struct RecordingPasteboard : Pasteboard {
    QMap<QString, QByteArray> forms;
    void clearContents() override { forms.clear(); }
    void setString(const QString &text) override { forms.insert(QStringLiteral("text/plain"), text.toUtf8()); }
    void setData(const QString &mimeType, const QByteArray &data) override { forms.insert(mimeType, data); }
    QStringList types() const override { return forms.keys(); }
    QByteArray data(const QString &mimeType) const override { return forms.value(mimeType); }
};

struct WindowActionsTest : MainWindowControllerTest {
    AnsweringDialogs dialogs;
    RecordingPasteboard pasteboard;
    std::unique_ptr<QSignalSpy> flashes;

    // A note with its items, as the editor stores them.
    qint64 storeSynced(const QString &title, const QString &text, bool pinned = false)
    {
        // Saved without text first, because the sync needs the note's id. The engine then derives
        // the items from the text, and storing its result writes both.
        const qint64 id = store(title, QString(), pinned);
        SyncEngine engine(PrefixMapping::defaults());
        Note note = row(id);
        engine.store(db, note, engine.sync(id, text, {}, false, false));
        return id;
    }
    // Expects a stored note whose text renders to something; with an empty one the wait at the end
    // would run out. Dialogs and pasteboard are in place before load, and the flash spy is
    // attached after it, so that it records the tests' own commands.
    void loadWindow()
    {
        window->setDialogs(&dialogs);
        window->setPasteboard(&pasteboard);
        window->load();
        flashes = std::make_unique<QSignalSpy>(&window->windowFlash(), &WindowFlash::flashRequested);
        waitFor([&] { return !list().notes().isEmpty() && !window->rendered().sections().isEmpty(); });
    }
    // The rendered model builds on a worker thread: waits for that too.
    template <typename Condition>
    static void waitFor(Condition condition)
    {
        // A failed assertion ends just this helper. The test goes on, so its next checks may fail
        // as a result of the timeout.
        ASSERT_TRUE(QTest::qWaitFor(condition, 5000));
    }
    // Turns the recorded flashes into true for the success colour and false for another, then
    // forgets them, so a call reports what came since the last one. Needs loadWindow first, which
    // creates the spy.
    std::vector<bool> flashOutcomes()
    {
        std::vector<bool> outcomes;
        for (const QList<QVariant> &args : *flashes)
            outcomes.push_back(args.at(0).value<RgbaColor>() == window->windowFlash().successColor());
        flashes->clear();
        return outcomes;
    }
};

} // namespace

TEST_F(WindowActionsTest, DeleteTrashesTheOpenOrHighlightedNoteAndOpensTheFirstLeft)
{
    const qint64 a = storeSynced(QStringLiteral("A"), QStringLiteral("+ a"));
    const qint64 b = storeSynced(QStringLiteral("B"), QStringLiteral("+ b"));
    const qint64 c = storeSynced(QStringLiteral("C"), QStringLiteral("+ c"));
    loadWindow();
    ASSERT_EQ(selected(), c); // newest first

    window->actions().deleteNote();
    EXPECT_TRUE(row(c).deletedAt);
    EXPECT_EQ(selected(), b);
    // The deletion worked, yet false is expected: it flashes in a colour other than the one for
    // success.
    EXPECT_EQ(flashOutcomes(), std::vector<bool>{false});

    // While browsing the highlighted row goes, not the open note.
    waitFor([&] { return list().notes().size() == 2; });
    window->openBrowser();
    window->setHighlightedNoteId(a);
    window->actions().deleteNote();
    EXPECT_TRUE(row(a).deletedAt);
    EXPECT_FALSE(row(b).deletedAt);
    EXPECT_EQ(window->highlightedNoteId(), b);
    EXPECT_EQ(selected(), b);

    // The last note goes: a new one takes its place, highlighted too.
    waitFor([&] { return list().notes().size() == 1; });
    window->setHighlightedNoteId(b);
    window->actions().deleteNote();
    ASSERT_EQ(liveTitles().size(), 1);
    const qint64 fresh = *db.fetchAllNotes().first().id;
    EXPECT_EQ(selected(), fresh);
    EXPECT_EQ(window->highlightedNoteId(), fresh);
    // A, B and C are all in the trash; none of them was removed for good.
    EXPECT_EQ(db.fetchTrashedNotes().size(), 3);
}

TEST_F(WindowActionsTest, PinAndRenameActOnTheOpenNote)
{
    const qint64 id = storeSynced(QStringLiteral("A"), QStringLiteral("+ a"));
    loadWindow();
    QSignalSpy noteChanges(window.get(), &MainWindowController::currentNoteChanged);
    // The Pin items read the state of the open note as it is now.
    const auto pinTitle = [&] {
        AppCommands::Context context;
        context.actions = &window->actions();
        for (const AppCommands::Item &item : AppCommands::build(context)) {
            if (item.menu == AppCommands::noteMenu)
                return item.title;
        }
        return QString();
    };
    EXPECT_EQ(pinTitle(), QStringLiteral("Pin Note"));
    window->actions().pinNote();
    EXPECT_TRUE(row(id).isPinned);
    // The row is already pinned, but the window's own copy of the note follows later, and the menu
    // title is read from that copy.
    waitFor([&] { return window->currentNote()->isPinned; });
    EXPECT_EQ(pinTitle(), QStringLiteral("Unpin Note"));
    EXPECT_EQ(noteChanges.count(), 1);
    window->actions().pinNote();
    EXPECT_FALSE(row(id).isPinned);
    waitFor([&] { return !window->currentNote()->isPinned; });
    EXPECT_EQ(pinTitle(), QStringLiteral("Pin Note"));

    window->actions().renameNote();
    EXPECT_EQ(window->pendingRenameNoteId(), id);
    EXPECT_TRUE(window->isBrowsing());

    // With nothing selected both commands must do nothing: no rename becomes pending and the note
    // that was open before is not pinned.
    list().setSelectedNoteId(std::nullopt);
    window->setPendingRenameNoteId(std::nullopt);
    window->actions().renameNote();
    window->actions().pinNote();
    EXPECT_EQ(window->pendingRenameNoteId(), std::nullopt);
    EXPECT_FALSE(row(id).isPinned);
}

TEST_F(WindowActionsTest, SaveWithoutAFileAsksOnceThenRewritesTheChosenFile)
{
    storeSynced(QStringLiteral("Groceries"), QStringLiteral("+ milk\n- [ ] bread"));
    loadWindow();
    const QString path = dir.filePath(QStringLiteral("out/Groceries.md"));
    // The chooser answers with a path but does not create folders, so the target folder has to
    // exist before the save.
    folder(QStringLiteral("out"));

    // Cancelled: nothing written, no flash.
    window->actions().saveNote();
    // The suggested name is the note's title with the extension for Markdown.
    EXPECT_EQ(dialogs.suggestions, QStringList{QStringLiteral("Groceries.md")});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(flashOutcomes().empty());

    dialogs.answer = path;
    window->actions().saveNote();
    const QString markdown = window->rendered().renderedMarkdown(MarkdownFlavor{}, true);
    // The rendered Markdown has to differ from the source, or the next check could not tell which
    // of the two was written.
    EXPECT_NE(markdown, editor().text());
    EXPECT_EQ(test::readAll(path), markdown.toUtf8());
    EXPECT_EQ(flashOutcomes(), std::vector<bool>{true});

    // Later saves rewrite that file without asking.
    editor().setText(QStringLiteral("+ milk\n+ eggs"));
    window->actions().saveNote();
    // Still two, from the cancelled and the answered chooser: this save did not ask. It also wrote
    // the text as typed, where the first one wrote rendered Markdown.
    EXPECT_EQ(dialogs.suggestions.size(), 2);
    EXPECT_EQ(test::readAll(path), QByteArray("+ milk\n+ eggs"));
    EXPECT_EQ(flashOutcomes(), std::vector<bool>{true});

    // Save As always asks; a folder gone fails quietly.
    dialogs.answer = dir.filePath(QStringLiteral("gone/Other.md"));
    window->actions().saveNoteAs();
    EXPECT_EQ(dialogs.suggestions.size(), 3);
    EXPECT_TRUE(flashOutcomes().empty());
}

TEST_F(WindowActionsTest, BrowserSaveWritesTheRowsStoredTextAndRemembersTheFile)
{
    const qint64 other = storeSynced(QStringLiteral("Other"), QStringLiteral("+ kept as typed"));
    // Stored last, so this is the note the window opens, and Other is a row that is not open.
    storeSynced(QStringLiteral("Open"), QStringLiteral("+ open"));
    loadWindow();
    ASSERT_NE(selected(), other);
    const QString path = dir.filePath(QStringLiteral("Other.md"));

    // The row's own note, not the open one, and its markup as stored.
    dialogs.answer = path;
    window->fileActions().saveNoteToFile(row(other));
    EXPECT_EQ(dialogs.suggestions, QStringList{QStringLiteral("Other.md")});
    EXPECT_EQ(test::readAll(path), QByteArray("+ kept as typed"));
    EXPECT_EQ(flashOutcomes(), std::vector<bool>{true});
    // The path is kept under the id of the saved row, not under that of the open note.
    EXPECT_EQ(ExportPaths::path(settings, other), path);

    // Cancelled: nothing written, no flash.
    dialogs.answer.reset();
    // Removed so that a file found afterwards could come just from the cancelled save. The chooser
    // is asked again here although a path is remembered.
    QFile::remove(path);
    window->fileActions().saveNoteToFile(row(other));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(flashOutcomes().empty());

    // A note whose text cannot be read (gone meanwhile): no chooser, no
    // empty file, nothing remembered.
    dialogs.answer = dir.filePath(QStringLiteral("Gone.md"));
    // The copy is taken before the deletion, like a browser row that is still on screen when its
    // note has gone.
    Note gone = row(other);
    db.deleteNote(other);
    window->fileActions().saveNoteToFile(gone);
    // Two askings as before: the text is read before the chooser opens, so no third suggestion is
    // recorded.
    EXPECT_EQ(dialogs.suggestions.size(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Gone.md"))));
    EXPECT_TRUE(flashOutcomes().empty());
}

TEST_F(WindowActionsTest, ImportOpensTheImportedNote)
{
    storeSynced(QStringLiteral("A"), QStringLiteral("+ a"));
    loadWindow();
    // No answer has been set yet, so the chooser is cancelled and the list must stay at one note.
    window->fileActions().importFile(); // cancelled
    EXPECT_EQ(liveTitles().size(), 1);

    const QString path = dir.filePath(QStringLiteral("Plan.txt"));
    test::writeFile(path, "+ step");
    dialogs.answer = path;
    window->openBrowser();
    window->fileActions().importFile();
    // The title comes from the file's name without its extension.
    const std::optional<Note> plan = db.fetchNoteByTitle(QStringLiteral("Plan"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(selected(), plan->id);
    EXPECT_EQ(editor().text(), QStringLiteral("+ step"));
    EXPECT_FALSE(window->isBrowsing());
    EXPECT_EQ(dialogs.importChoosers, 2);
}

TEST_F(WindowActionsTest, ClipboardAndPrintTakeTheOpenNote)
{
    storeSynced(QStringLiteral("Trip"), QStringLiteral("# Plan\n+ pack **bags**"));
    // Bold text inside an item, so that plain text and Markdown come out differently and neither
    // equals the source.
    loadWindow();

    window->actions().copySource();
    EXPECT_EQ(pasteboard.types(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), editor().text().toUtf8());

    const struct {
        const char *setting;
        bool rich;
    } formats[] = {{"plain", false}, {"markdown", false}, {"richText", true}};
    // Collects the plain-text form of each format. As a set it shrinks when two are equal, so a
    // size of two or more shows that the setting changes what is copied.
    QSet<QByteArray> texts;
    for (const auto &f : formats) {
        SCOPED_TRACE(f.setting);
        settings.setString(QStringLiteral("copyFormat"), QString::fromLatin1(f.setting));
        window->actions().copyRendered();
        // Also shows that the clipboard is refilled for each copy: the RTF form is present for
        // richText and for neither of the others.
        EXPECT_EQ(pasteboard.types().contains(QStringLiteral("text/rtf")), f.rich);
        EXPECT_NE(pasteboard.data(QStringLiteral("text/plain")), editor().text().toUtf8());
        texts.insert(pasteboard.data(QStringLiteral("text/plain")));
    }
    EXPECT_GE(texts.size(), 2); // plain text and Markdown differ

    window->actions().printNote();
    ASSERT_EQ(dialogs.printed.size(), 1);
    EXPECT_EQ(dialogs.printed.first().first, window->rendered().renderedHTML());
    EXPECT_EQ(dialogs.printed.first().second, QStringLiteral("Trip"));
}

TEST_F(WindowActionsTest, MediaLineGoesBeforeTheRememberedLine)
{
    const struct {
        const char *text;
        int line;
        const char *expected;
    } cases[] = {
        {"", 0, "@ a.png\n"},
        {"one\ntwo", 0, "@ a.png\none\ntwo"},
        {"one\ntwo", 1, "one\n@ a.png\ntwo"},
        {"one\ntwo", 2, "one\ntwo\n\n@ a.png"},
        {"one\n", 5, "one\n\n@ a.png"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MainWindowController::textWithMediaLine(QString::fromUtf8(c.text), c.line, QStringLiteral("a.png")),
                  QString::fromUtf8(c.expected))
            << c.text << " at " << c.line;
    }

    storeSynced(QStringLiteral("A"), QStringLiteral("+ a\n+ b"));
    loadWindow();
    // Opening the browser is what remembers the caret's line for the insertion, so it has to come
    // before insertMedia, which closes it again.
    window->openMediaBrowser();
    window->insertMedia(QStringLiteral("pic.png"));
    EXPECT_FALSE(window->isMediaBrowsing());
    EXPECT_TRUE(editor().text().contains(QStringLiteral("@ pic.png")));
    EXPECT_EQ(flashOutcomes(), std::vector<bool>{true});
}

TEST_F(WindowActionsTest, ExportSendsTheOpenNoteToTheStoredDestinationAndFlashesTheOutcome)
{
    storeSynced(QStringLiteral("Trip & Co"), QStringLiteral("# Plan\n+ pack"));
    loadWindow();
    RecordingDesktopServices opener;
    // The current services are shared by the whole process, so they have to be set back to null
    // before the local object goes out of scope.
    DesktopServices::setCurrent(&opener);

    // No destination: the Markdown and an HTML page go to the clipboard.
    window->actions().exportNote();
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")),
              window->rendered().renderedMarkdown(MarkdownFlavor{}, true).toUtf8());
    // The title holds an ampersand to show that it is escaped in the HTML page, while the Markdown
    // form is compared with the rendered text as it is.
    EXPECT_TRUE(pasteboard.data(QStringLiteral("text/html")).contains("<h1>Trip &amp; Co</h1>"));
    EXPECT_EQ(ActionFeedback::shared().exportResult(), true);

    // The template has places for the content and the title. The body is Markdown sent as a URL,
    // so this export must go to the opener and not to the clipboard.
    settings.setData(QStringLiteral("exportDestination"),
                     R"({"id":"drafts","displayName":"Drafts","transport":"urlScheme","format":"markdown",)"
                     R"("urlSchemeTemplate":"drafts://x-callback-url/create?text={content}&t={title}",)"
                     R"("fileExtension":"md","includeMedia":false})");
    window->actions().exportNote();
    ASSERT_EQ(opener.opened().size(), 1);
    // Decoded back to readable text, so that the checks can look for the words of the note without
    // their percent encoding.
    const QString sent = QUrl::fromPercentEncoding(opener.opened().front().toEncoded());
    EXPECT_TRUE(sent.endsWith(QStringLiteral("&t=Trip & Co"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("pack"))) << sent.toStdString();

    // A destination that cannot be reached fails.
    DesktopServices::setCurrent(nullptr);
    // Built with false, this opener lets the export fail; the same destination that worked above
    // must now report false.
    RecordingDesktopServices refusing(false);
    DesktopServices::setCurrent(&refusing);
    window->actions().exportNote();
    EXPECT_EQ(ActionFeedback::shared().exportResult(), false);
    DesktopServices::setCurrent(nullptr);
    // The three exports in order: the clipboard, the opened URL and the refused one. The user is
    // shown the failure as well as the successes.
    EXPECT_EQ(flashOutcomes(), (std::vector<bool>{true, true, false}));
}

TEST_F(WindowActionsTest, TheURLBridgeExportsTheNoteAURLAskedForAndWritesEditsOnRequest)
{
    const qint64 first = storeSynced(QStringLiteral("First"), QStringLiteral("+ first task"));
    const qint64 asked = storeSynced(QStringLiteral("Asked"), QStringLiteral("+ asked task"));
    loadWindow();
    ASSERT_EQ(selected(), asked);
    list().setSelectedNoteId(first);
    ASSERT_EQ(editor().noteId(), first);

    // The note waiting to be selected is opened and rendered before it is
    // exported (no destination: to the clipboard).
    URLActionBridge &bridge = window->urlActionBridge();
    // A request the window has not taken yet (it takes them as they come).
    urlActions.blockSignals(true);
    urlActions.setPendingSelectNoteId(asked);
    urlActions.blockSignals(false);
    // The bridge has to take the waiting request first, then render that note, then export.
    // Skipping a step would send the text of First, or an empty rendering.
    bridge.exportCurrentNote(std::nullopt);
    EXPECT_FALSE(urlActions.pendingSelectNoteId());
    EXPECT_EQ(selected(), asked);
    // Read with no wait after the export, so the rendering must have been complete before the call
    // returned, even though the pane normally builds on a worker thread.
    EXPECT_TRUE(QString::fromUtf8(pasteboard.forms.value(QStringLiteral("text/plain"))).contains(QStringLiteral("asked task")));
    EXPECT_TRUE(bridge.renderedHTML().contains(QStringLiteral("asked task")));
    EXPECT_TRUE(bridge.renderedMarkdown().contains(QStringLiteral("asked task")));
}
