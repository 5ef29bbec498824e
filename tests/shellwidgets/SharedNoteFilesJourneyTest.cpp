// Journeys where a second writer meets the note a window shows: another
// window, another program writing the note's file, quick capture, a link, the
// bus, a database that refuses a write. Whatever the order, no typed or
// written text is lost, and nothing lands in a note nobody aimed at.

#include "AssembledWindowTest.h"

#include "browser/NoteListViewModel.h"
#include "browser/TTLManager.h"
#include "browser/widgets/NoteBrowserView.h"
#include "database/Connection.h"
#include "editor/widgets/EditorPaneView.h"
#include "export/AutomationService.h"
#include "export/TypeOptionsProvider.h"
#include "rendered/RenderedViewModel.h"
#include "vault/AppendedLines.h"
#include "vault/VaultEventQueue.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include <QDeadlineTimer>
#include <QTextDocument>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <functional>

#include "HeldVaultWrite.h"
#include "TestFiles.h"

using namespace tessaly;

namespace {

class SharedNoteFilesJourneyTest : public test::AssembledWindowTest {
protected:
    // Gives the note its file as the program writes it.
    void writeOwnFile(qint64 id)
    {
        const Note note = *database->fetchNote(id);
        ASSERT_EQ(VaultKeeper::of(*database)->writeNoteFile(note.title, note.rawText).outcome,
                  NoteFileDoor::FileWrite::Outcome::written);
    }
    // Types the text at the end of the note, a line break as Return.
    static void typeAtEnd(const QString &text)
    {
        press(Qt::Key_End, Qt::ControlModifier);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                press(Qt::Key_Return);
            if (!lines[i].isEmpty())
                typeText(lines[i]);
        }
    }
    // Store attempts of the note table fail from now on, as with a database
    // another process holds or a full disk, until mended.
    static void breakNoteWrites(AppDatabase &db)
    {
        db.dbQueue().write([](Connection &c) {
            for (const char *op : {"INSERT", "UPDATE"}) {
                c.execute(QStringLiteral("CREATE TRIGGER fail_note_%1 BEFORE %1 ON \"note\" BEGIN "
                                         "SELECT RAISE(ABORT, 'database is locked'); END")
                              .arg(QString::fromLatin1(op)));
            }
        });
    }
    static void mendNoteWrites(AppDatabase &db)
    {
        db.dbQueue().write([](Connection &c) {
            for (const char *op : {"INSERT", "UPDATE"})
                c.execute(QStringLiteral("DROP TRIGGER fail_note_%1").arg(QString::fromLatin1(op)));
        });
    }
    // The bus's AddTextToNote for the note, once answered.
    AutomationService::Reply addTextOnBus(AutomationService &bus, qint64 id, const QString &markup)
    {
        std::optional<AutomationService::Reply> reply;
        bus.call(QStringLiteral("AddTextToNote"), {database->fetchNote(id)->uuid, markup, QString()},
                 [&](const AutomationService::Reply &r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
        return reply.value_or(AutomationService::Reply{});
    }
    std::optional<Note> keptCopy(const QString &title)
    {
        return database->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
    }
    // From now on every store of a note's row and every write of a note's
    // file leaves a row in a log, counted by writesLogged.
    void logWrites()
    {
        database->dbQueue().write([](Connection &c) {
            c.execute(QStringLiteral("CREATE TABLE writeLog (what TEXT)"));
            c.execute(QStringLiteral("CREATE TRIGGER logNoteStore AFTER UPDATE ON note BEGIN "
                                     "INSERT INTO writeLog VALUES ('store'); END"));
            for (const char *op : {"INSERT", "UPDATE"}) {
                c.execute(QStringLiteral("CREATE TRIGGER logFileWrite%1 AFTER %1 ON noteFileText BEGIN "
                                         "INSERT INTO writeLog VALUES ('file'); END")
                              .arg(QString::fromLatin1(op)));
            }
        });
    }
    // "store" or "file".
    qint64 writesLogged(const char *what)
    {
        return database->dbQueue().read([what](Connection &c) {
            return c.fetchOne(QStringLiteral("SELECT COUNT(*) AS n FROM writeLog WHERE what = ?"),
                              {QString::fromLatin1(what)})
                ->integer(QStringLiteral("n"));
        });
    }
    // Neither editor waits to store or write anything.
    static bool settled(EditorViewModel &one, EditorViewModel &other)
    {
        return QTest::qWaitFor([&] { return !one.isSyncPending() && !other.isSyncPending()
                                            && !one.isVaultWritePending() && !other.isVaultWritePending(); },
                               10000);
    }
    static bool bannerShown(MainWindow &of)
    {
        auto *pane = of.findChild<EditorPaneView *>();
        return pane && pane->isBannerShown();
    }
};

// Window 2 shows Alpha, window 1 another note. Another program writes
// Alpha's file while the user types in window 2: the batch that window 1
// takes in reaches window 2's banner; Alpha's row keeps the typing, and
// keeping the typed text keeps the other program's as a trashed copy.
TEST_F(SharedNoteFilesJourneyTest, AnOutsideEditOfTheNoteInTheSecondWindowRaisesItsBanner)
{
    const qint64 alpha = makeNote(QStringLiteral("Alpha"), QStringLiteral("+ one"));
    writeOwnFile(alpha);
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(alpha);
    EditorViewModel &alphaEditor = second->controller().editor();
    ASSERT_EQ(alphaEditor.text(), QStringLiteral("+ one"));
    clickIntoEditor(second.get());
    typeAtEnd(QStringLiteral("\n+ two"));
    ASSERT_TRUE(waitForStored(alpha, QStringLiteral("+ one\n+ two")));

    test::writeFile(noteFile(QStringLiteral("Alpha")), "+ theirs\n");
    typeText(QStringLiteral(" and more"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bannerShown(*second); }, 10000));
    const QString mine = QStringLiteral("+ one\n+ two and more");
    EXPECT_EQ(alphaEditor.text(), mine);
    EXPECT_TRUE(waitForStored(alpha, mine));
    EXPECT_NE(editorModel().noteId(), alpha);
    EXPECT_FALSE(bannerShown(*window));

    alphaEditor.dismissExternalChange();
    EXPECT_EQ(test::readAll(noteFile(QStringLiteral("Alpha"))), mine.toUtf8());
    const std::optional<Note> kept = keptCopy(QStringLiteral("Alpha"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->rawText, QStringLiteral("+ theirs\n"));
    EXPECT_TRUE(kept->deletedAt);
    second->close();
}

// Quick capture, an add-text link and the bus's AddTextToNote, each aimed
// at the note the second window shows, go into that window's text and
// nowhere else.
TEST_F(SharedNoteFilesJourneyTest, InsertionsAimedAtTheSecondWindowsNoteLandThere)
{
    const qint64 first = *controller().noteList().selectedNoteId();
    const QString firstText = editorModel().text();
    const qint64 outside = makeNote(QStringLiteral("outside"), QStringLiteral("+ start"));
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(outside);
    ASSERT_EQ(second->controller().editor().noteId(), outside);
    activate(*window);

    capture->setTargetNoteId(outside);
    ASSERT_TRUE(capture->capture(QStringLiteral("+ captured")));
    urlActions.handleURL(QStringLiteral("tessaly://add-text?title=outside&text=%2B%20linked"));
    AutomationService bus(*database, urlActions, [] { return TypeOptionsProvider::Choices(); });
    std::optional<AutomationService::Reply> reply;
    bus.call(QStringLiteral("AddTextToNote"),
             {database->fetchNote(outside)->uuid, QStringLiteral("+ from the bus"), QString()},
             [&](const AutomationService::Reply &r) { reply = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
    EXPECT_FALSE(reply->isError()) << reply->errorMessage.toStdString();

    const QString all = QStringLiteral("+ start\n+ captured\n+ linked\n+ from the bus");
    EXPECT_EQ(second->controller().editor().text(), all);
    EXPECT_TRUE(waitForStored(outside, all));
    EXPECT_EQ(editorModel().noteId(), first);
    EXPECT_EQ(editorModel().text(), firstText);
    second->close();
}

// The last window closes while the program goes on (in the tray): a quick
// capture then lands in its note's row and file at once, and the next window
// shows it. No capture waits for a window that may never come.
TEST_F(SharedNoteFilesJourneyTest, ACaptureAfterTheLastWindowClosedIsStoredAndShownNextTime)
{
    const qint64 inbox = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeAtEnd(QStringLiteral("+ typed"));
    const QString typed = editorModel().text();
    window->close();
    window.reset();

    capture->setTargetNoteId(inbox);
    capture->setInputText(QStringLiteral("after the window"));
    ASSERT_TRUE(capture->submitInput(ItemType::task));
    const QString captured = typed + QStringLiteral("\n+ after the window");
    EXPECT_EQ(database->fetchNote(inbox)->rawText, captured);
    EXPECT_EQ(test::readAll(noteFile(database->fetchNote(inbox)->title)), captured.toUtf8());
    // A second capture joins the first rather than replacing it.
    ASSERT_TRUE(capture->capture(QStringLiteral("+ and another")));
    EXPECT_EQ(database->fetchNote(inbox)->rawText, captured + QStringLiteral("\n+ and another"));

    quitAndStartAgain();
    EXPECT_EQ(editorModel().text(), captured + QStringLiteral("\n+ and another"));
}

// Text arrives (a link, a capture) while the user is in the middle of
// typing at the end of the note: it goes on lines of its own, and what the
// user types next stays on the user's line.
TEST_F(SharedNoteFilesJourneyTest, AnInsertionNeverJoinsTheLineBeingTyped)
{
    const struct {
        const char *name;
        const char *typedBefore;
        std::function<void(qint64)> insert;
        const char *expected;
    } cases[] = {
        {"a link after a finished line", "\n+ second\n",
         [&](qint64) { urlActions.handleURL(QStringLiteral("tessaly://add-text?title=Typed&text=%2B%20linked")); },
         "+ first\n+ second\n+ linked\n+ third"},
        {"a capture in the middle of a line", "\n+ second",
         [&](qint64 id) {
             capture->setTargetNoteId(id);
             ASSERT_TRUE(capture->capture(QStringLiteral("+ captured")));
         },
         "+ first\n+ second\n+ third\n+ captured"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = makeNote(QStringLiteral("Typed"), QStringLiteral("+ first"));
        controller().noteList().setSelectedNoteId(id);
        clickIntoEditor();
        typeAtEnd(QString::fromUtf8(c.typedBefore));
        c.insert(id);
        // The keys go on where the caret was.
        if (!QString::fromUtf8(c.typedBefore).endsWith(QLatin1Char('\n')))
            press(Qt::Key_Return);
        typeText(QStringLiteral("+ third"));
        EXPECT_EQ(editorModel().text(), QString::fromUtf8(c.expected));
        EXPECT_TRUE(waitForStored(id, QString::fromUtf8(c.expected)));
        QString error;
        ASSERT_TRUE(VaultKeeper::of(*database)->trashNote(id, 30, std::nullopt, &error)) << error.toStdString();
    }
}

// A link or the bus adding to the note a window shows hears of success only
// once the row holds the text; while the database refuses the store the
// sender is told so, the window keeps the text, and it is stored once the
// database takes writes again.
TEST_F(SharedNoteFilesJourneyTest, AddTextAnswersOnceTheOpenNoteStoredOrTookIt)
{
    const qint64 open = *controller().noteList().selectedNoteId();
    const QString before = editorModel().text();
    AutomationService bus(*database, urlActions, [] { return TypeOptionsProvider::Choices(); });
    const auto addText = [&](const QString &markup) { return addTextOnBus(bus, open, markup); };
    const QString stored = AppendedLines::insertion(before, QStringLiteral("+ stored")).appliedTo(before);
    const AutomationService::Reply first = addText(QStringLiteral("+ stored"));
    EXPECT_FALSE(first.isError()) << first.errorMessage.toStdString();
    // Answered after the store: the row holds it already.
    EXPECT_EQ(database->fetchNote(open)->rawText, stored);

    // A store the database refuses leaves the text with the window, which
    // stores it once it can: that is the answer, success, and the text is
    // stored once (a sender told of an error would send it again).
    breakNoteWrites(*database);
    const AutomationService::Reply taken = addText(QStringLiteral("+ waiting"));
    EXPECT_FALSE(taken.isError()) << taken.errorMessage.toStdString();
    const QString all = AppendedLines::insertion(stored, QStringLiteral("+ waiting")).appliedTo(stored);
    EXPECT_EQ(editorModel().text(), all);
    EXPECT_EQ(database->fetchNote(open)->rawText, stored);
    mendNoteWrites(*database);
    EXPECT_TRUE(waitForStored(open, all));
}

// A link or the bus adds the same text to a note whether a window shows it
// or not: on a line of its own, and nothing after it, whatever the note's
// last line holds.
TEST_F(SharedNoteFilesJourneyTest, AddedTextReadsTheSameWhetherAWindowShowsTheNoteOrNot)
{
    AutomationService bus(*database, urlActions, [] { return TypeOptionsProvider::Choices(); });
    const auto addText = [&](qint64 id, const QString &markup) {
        const AutomationService::Reply reply = addTextOnBus(bus, id, markup);
        EXPECT_FALSE(reply.isError()) << reply.errorMessage.toStdString();
    };
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"", "+ added"},
        {"+ a", "+ a\n+ added"},
        {"+ a\n", "+ a\n+ added"},
        {"+ a\n\n", "+ a\n\n+ added"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString expected = QString::fromUtf8(c.expected);
        const qint64 shown = makeNote(QStringLiteral("Shown %1").arg(n), text);
        const qint64 unseen = makeNote(QStringLiteral("Unseen %1").arg(n), text);
        ++n;
        controller().noteList().setSelectedNoteId(shown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editorModel().noteId() == shown && editorModel().text() == text; },
                                    10000));
        addText(shown, QStringLiteral("+ added"));
        addText(unseen, QStringLiteral("+ added"));
        EXPECT_EQ(editorModel().text(), expected) << "text: " << c.text;
        EXPECT_EQ(database->fetchNote(shown)->rawText, expected) << "text: " << c.text;
        EXPECT_EQ(database->fetchNote(unseen)->rawText, expected) << "text: " << c.text;
    }
}

// Another program gives the note being typed into no days to live (its
// side file may): the sweeps between the keys leave it where it is, so that
// every key lands in it and none in another note; it goes to the trash, its
// last line with it, at the first sweep after the window moved on.
TEST_F(SharedNoteFilesJourneyTest, TheSweepNeverTakesTheNoteBeingTypedInto)
{
    const qint64 other = makeNote(QStringLiteral("Other"), QStringLiteral("+ other"));
    const qint64 id = makeNote(QStringLiteral("Fleeting"), QStringLiteral("+ first"));
    writeOwnFile(id);
    controller().noteList().setSelectedNoteId(id);
    database->dbQueue().write([id](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET ttlEnabled = 1, ttlDays = 0, "
                                 "expiresAt = '2000-01-01 00:00:00.000' WHERE id = ?"),
                  {id});
    });
    clickIntoEditor();
    VaultKeeper &keeper = controller().context().keeper();
    typeAtEnd(QStringLiteral("\n+ last"));
    EXPECT_EQ(TTLManager::sweep(keeper).trashed, 0);
    editorModel().flush(); // stored at once: expired again
    EXPECT_EQ(TTLManager::sweep(keeper).trashed, 0);
    typeText(QStringLiteral(" line"));
    EXPECT_EQ(TTLManager::sweep(keeper).trashed, 0);

    const QString typed = QStringLiteral("+ first\n+ last line");
    EXPECT_EQ(controller().noteList().selectedNoteId(), id);
    EXPECT_EQ(editorModel().text(), typed);
    EXPECT_FALSE(database->fetchNote(id)->deletedAt);
    EXPECT_EQ(database->fetchNote(other)->rawText, QStringLiteral("+ other"));

    controller().noteList().setSelectedNoteId(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorModel().text() == QStringLiteral("+ other"); }, 10000));
    EXPECT_EQ(TTLManager::sweep(keeper).trashed, 1);
    const Note note = *database->fetchNote(id);
    EXPECT_TRUE(note.deletedAt);
    EXPECT_EQ(note.rawText, typed);
    EXPECT_EQ(test::readAll(keeper.vault()->trashedNoteFilePath(note.title)), typed.toUtf8());
    EXPECT_EQ(database->fetchNote(other)->rawText, QStringLiteral("+ other"));
}

// Another program writes a note's file, and an add-text link for that note
// comes before the watcher saw the change: the file's text is kept, not
// written over.
TEST_F(SharedNoteFilesJourneyTest, AnAppendRightAfterAnOutsideWriteKeepsTheOutsideText)
{
    const qint64 gamma = makeNote(QStringLiteral("Gamma"), QStringLiteral("+ g"));
    writeOwnFile(gamma);
    test::writeFile(noteFile(QStringLiteral("Gamma")), "x");
    urlActions.handleURL(QStringLiteral("tessaly://add-text?title=Gamma&text=%2B%20added"));

    const QString appended = QStringLiteral("+ g\n+ added");
    EXPECT_EQ(database->fetchNote(gamma)->rawText, appended);
    EXPECT_EQ(test::readAll(noteFile(QStringLiteral("Gamma"))), appended.toUtf8());
    const std::optional<Note> kept = keptCopy(QStringLiteral("Gamma"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->rawText, QStringLiteral("x"));

    // The watcher, which saw both writes, then finds the program's own text
    // in the file.
    QTest::qWait(1500);
    EXPECT_EQ(database->fetchNote(gamma)->rawText, appended);
    EXPECT_EQ(test::readAll(noteFile(QStringLiteral("Gamma"))), appended.toUtf8());
}

// The database refuses the note's store while the user types: the file never
// runs ahead of it, the store is tried again on its own, and once it goes
// through the file follows. Quitting while it still refuses writes the file
// as the last copy, which the next start takes in.
TEST_F(SharedNoteFilesJourneyTest, AStoreTheDatabaseRefusedIsRetriedAndSurvivesARestart)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ kept"));
    ASSERT_TRUE(waitForStored(id, QStringLiteral("+ kept")));
    const QString file = noteFile(database->fetchNote(id)->title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == QByteArrayLiteral("+ kept"); }, 10000));

    QSignalSpy failed(&editorModel(), &EditorViewModel::failed);
    breakNoteWrites(*database);
    typeAtEnd(QStringLiteral("\n+ typed while locked"));
    ASSERT_TRUE(failed.wait(10000));
    // Tried again on its own, and still refused: the file stays behind.
    QSignalSpy synced(&editorModel(), &EditorViewModel::syncPassFinished);
    ASSERT_TRUE(synced.wait(10000));
    EXPECT_EQ(test::readAll(file), QByteArrayLiteral("+ kept"));
    EXPECT_EQ(database->fetchNote(id)->rawText, QStringLiteral("+ kept"));

    mendNoteWrites(*database);
    const QString typed = QStringLiteral("+ kept\n+ typed while locked");
    EXPECT_TRUE(waitForStored(id, typed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == typed.toUtf8(); }, 10000));

    // Refused again, then the window closes: the file is the one copy.
    breakNoteWrites(*database);
    typeAtEnd(QStringLiteral("\n+ typed before quitting"));
    const QString last = typed + QStringLiteral("\n+ typed before quitting");
    quit();
    EXPECT_EQ(test::readAll(file), last.toUtf8());
    {
        AppDatabase mended(dir.filePath(QStringLiteral("db.sqlite")));
        mendNoteWrites(mended);
        EXPECT_EQ(mended.fetchNote(id)->rawText, typed);
    }
    start();
    EXPECT_EQ(database->fetchNote(id)->rawText, last);
    EXPECT_EQ(editorModel().text(), last);
    EXPECT_EQ(test::readAll(file), last.toUtf8());
    EXPECT_FALSE(editorModel().externallyModified());
}

// Two windows on one note, the user typing a few keys in one, then in the
// other, without pause: every key lands in the one text, stored once, and no
// banner takes the program's own writes for another program's.
TEST_F(SharedNoteFilesJourneyTest, TwoWindowsOnOneNoteTypedInTurnKeepEveryKey)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    QString expected;
    for (int turn = 0; turn < 8; ++turn) {
        MainWindow &typing = turn % 2 ? *second : *window;
        activate(typing);
        clickIntoEditor(&typing);
        const QString keys = QStringLiteral("+%1 ").arg(turn);
        typeAtEnd(keys);
        expected += keys;
        // A wait of a store's length now and then, so that stores and
        // typing in the other window cross.
        if (turn % 3 == 2)
            QTest::qWait(600);
    }
    EXPECT_EQ(editorModel().text(), expected);
    EXPECT_EQ(second->controller().editor().text(), expected);
    EXPECT_TRUE(waitForStored(id, expected));
    const QString title = database->fetchNote(id)->title;
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::readAll(noteFile(title)) == expected.toUtf8(); }, 10000));
    QTest::qWait(1500);
    EXPECT_FALSE(bannerShown(*window));
    EXPECT_FALSE(bannerShown(*second));
    EXPECT_FALSE(keptCopy(title));
    second->close();
}

// Two windows on one note are one note to the user: another program's
// change raises the banner in both, and answering it in either (Dismiss,
// Reload) answers it in both; a rename in one window's title field, or in
// the browser, shows in the other's title field, window title and pane.
TEST_F(SharedNoteFilesJourneyTest, TwoWindowsOnOneNoteShareItsBannerAndItsTitle)
{
    const qint64 alpha = makeNote(QStringLiteral("Alpha"), QStringLiteral("+ one"));
    writeOwnFile(alpha);
    controller().noteList().setSelectedNoteId(alpha);
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(alpha);
    EditorViewModel &other = second->controller().editor();
    const auto bothBanners = [&](bool shown) {
        return QTest::qWaitFor([&] { return bannerShown(*window) == shown && bannerShown(*second) == shown; }, 10000);
    };

    test::writeFile(noteFile(QStringLiteral("Alpha")), "+ theirs\n");
    ASSERT_TRUE(bothBanners(true));
    other.dismissExternalChange();
    EXPECT_TRUE(bothBanners(false));
    EXPECT_EQ(test::readAll(noteFile(QStringLiteral("Alpha"))), QByteArray("+ one"));

    test::writeFile(noteFile(QStringLiteral("Alpha")), "+ reloaded\n");
    ASSERT_TRUE(bothBanners(true));
    editorModel().reloadFromVault();
    EXPECT_TRUE(bothBanners(false));
    EXPECT_EQ(other.text(), QStringLiteral("+ reloaded\n"));
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ reloaded\n"));
    EXPECT_TRUE(waitForStored(alpha, QStringLiteral("+ reloaded\n")));

    QSignalSpy renamed(&editorModel(), &EditorViewModel::titleSaveFinished);
    editorModel().setNoteTitle(QStringLiteral("Beta"));
    ASSERT_TRUE(renamed.wait(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.noteTitle() == QStringLiteral("Beta"); }, 10000));
    EXPECT_EQ(second->controller().windowTitle(), QStringLiteral("Beta"));
    EXPECT_EQ(editorModel().noteTitle(), QStringLiteral("Beta"));

    controller().noteList().renameNote(alpha, QStringLiteral("Gamma"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return other.noteTitle() == QStringLiteral("Gamma") && editorModel().noteTitle() == QStringLiteral("Gamma"); },
        10000));
    EXPECT_EQ(controller().windowTitle(), QStringLiteral("Gamma"));
    // Neither window renames it back.
    editorModel().flush();
    other.flush();
    EXPECT_EQ(database->fetchNote(alpha)->title, QStringLiteral("Gamma"));
    second->close();
}

// Two windows on one note, typing in one: each pause stores the note once
// and writes its file once, however many windows show it.
TEST_F(SharedNoteFilesJourneyTest, TwoWindowsOnOneNoteStoreAndWriteItOncePerPause)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    EditorViewModel &other = second->controller().editor();
    ASSERT_TRUE(settled(editorModel(), other));
    logWrites();

    QSignalSpy written(&editorModel(), &EditorViewModel::vaultWriteFinished);
    QSignalSpy derived(&other, &EditorViewModel::syncPassFinished);
    activate(*window);
    clickIntoEditor();
    typeAtEnd(QStringLiteral("+ one pause"));
    ASSERT_TRUE(written.wait(10000));
    ASSERT_TRUE(derived.count() > 0 || derived.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.isSyncPending(); }, 10000));
    EXPECT_FALSE(other.isVaultWritePending());
    EXPECT_EQ(other.text(), editorModel().text());
    EXPECT_EQ(writesLogged("store"), 1);
    EXPECT_EQ(writesLogged("file"), 1);
    // The other window still colours what it shows.
    EXPECT_EQ(other.lastProcessedText(), other.text());
    second->close();
}

// Two windows on one note, the user typing a line in the second: a capture
// and a link add lines to the note. Each is stored by one window, its text
// at once and its items with the sync after it, and written once; both
// windows show it on lines of its own, and what is typed next stays on the
// typed line.
TEST_F(SharedNoteFilesJourneyTest, TwoWindowsOnOneNoteStoreAndWriteEachAppendOnce)
{
    const qint64 id = makeNote(QStringLiteral("Shared"), QStringLiteral("+ first"));
    writeOwnFile(id);
    controller().noteList().setSelectedNoteId(id);
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    EditorViewModel &other = second->controller().editor();
    // Typed in the second window: the first one stores the appends.
    activate(*second);
    clickIntoEditor(second.get());
    typeAtEnd(QStringLiteral("\n+ typ"));
    ASSERT_TRUE(settled(editorModel(), other));
    logWrites();

    const std::function<void()> appends[] = {
        [&] {
            capture->setTargetNoteId(id);
            ASSERT_TRUE(capture->capture(QStringLiteral("+ captured")));
        },
        [&] { urlActions.handleURL(QStringLiteral("tessaly://add-text?title=Shared&text=%2B%20linked")); },
    };
    for (const auto &append : appends) {
        append();
        ASSERT_TRUE(settled(editorModel(), other));
    }
    typeText(QStringLiteral("ed"));
    const QString expected = QStringLiteral("+ first\n+ typed\n+ captured\n+ linked");
    EXPECT_EQ(editorModel().text(), expected);
    EXPECT_EQ(other.text(), expected);
    EXPECT_TRUE(waitForStored(id, expected));
    ASSERT_TRUE(settled(editorModel(), other));
    // Two appends (the text, then its items) and the pause after the typing.
    EXPECT_EQ(writesLogged("store"), 5);
    EXPECT_EQ(writesLogged("file"), 3);
    EXPECT_EQ(test::readAll(noteFile(QStringLiteral("Shared"))), expected.toUtf8());
    second->close();
}

// Two windows on one note have one undo history, in the steps one window
// has (a run of typed characters, a key command): Ctrl+Z in either undoes
// the note's last step in both at once, whichever window made it, and
// Ctrl+Shift+Z (or the Edit menu) redoes it in both. The row and the file
// then hold the text undone to, stored from the window that undid it.
TEST_F(SharedNoteFilesJourneyTest, TwoWindowsOnOneNoteUndoAndRedoItsStepsTogether)
{
    const QString start = QStringLiteral("+ first\n+ second");
    const qint64 id = makeNote(QStringLiteral("Steps"), start);
    writeOwnFile(id);
    controller().noteList().setSelectedNoteId(id);
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    EditorViewModel &other = second->controller().editor();
    const auto bothShow = [&](const QString &text) {
        return editor()->exactText() == text && editorOf(*second)->exactText() == text
            && editorModel().text() == text && other.text() == text;
    };

    // The first window types at the end and moves that line up; the second
    // types at the start.
    activate(*window);
    clickIntoEditor();
    typeAtEnd(QStringLiteral(" typed here"));
    press(Qt::Key_Up, Qt::AltModifier);
    activate(*second);
    clickIntoEditor(second.get());
    press(Qt::Key_Home, Qt::ControlModifier);
    typeText(QStringLiteral("and there "));
    const QString typedHere = QStringLiteral("+ first\n+ second typed here");
    const QString moved = QStringLiteral("+ second typed here\n+ first");
    const QString typedThere = QStringLiteral("and there ") + moved;
    ASSERT_TRUE(bothShow(typedThere));

    QAction *undoItem = nullptr;
    QAction *redoItem = nullptr;
    for (QAction *action : second->menuBar().findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("Undo"))
            undoItem = action;
        else if (action->text() == QStringLiteral("Redo"))
            redoItem = action;
    }
    ASSERT_TRUE(undoItem && redoItem);
    const struct {
        const char *how;
        std::function<void()> act;
        QString shown;
    } steps[] = {
        {"Ctrl+Z: the second window's words", [] { press(Qt::Key_Z, Qt::ControlModifier); }, moved},
        {"Ctrl+Z: the first window's move", [] { press(Qt::Key_Z, Qt::ControlModifier); }, typedHere},
        {"Edit > Undo: the first window's words", [&] { undoItem->trigger(); }, start},
        {"Ctrl+Shift+Z: the words again", [] { press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
         typedHere},
        {"Edit > Redo: the move again", [&] { redoItem->trigger(); }, moved},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_TRUE(bothShow(step.shown)) << step.how << ": " << qPrintable(editor()->exactText()) << " | "
                                          << qPrintable(editorOf(*second)->exactText());
    }
    EXPECT_TRUE(waitForStored(id, moved));
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::readAll(noteFile(QStringLiteral("Steps"))) == moved.toUtf8(); },
                                10000));
    EXPECT_FALSE(bannerShown(*window));
    EXPECT_FALSE(bannerShown(*second));
    EXPECT_FALSE(keptCopy(QStringLiteral("Steps")));

    // The two still hold the same steps: undone to the start from the
    // first window, neither has one left.
    activate(*window);
    clickIntoEditor();
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(bothShow(start));
    EXPECT_FALSE(editor()->document()->isUndoAvailable());
    EXPECT_FALSE(editorOf(*second)->document()->isUndoAvailable());
    second->close();
}

// A window that came to the note after its steps were made undoes and
// redoes them all the same, in both windows.
TEST_F(SharedNoteFilesJourneyTest, AWindowThatCameLaterUndoesTheStepsMadeBefore)
{
    const QString start = QStringLiteral("+ first");
    const qint64 id = makeNote(QStringLiteral("Later"), start);
    controller().noteList().setSelectedNoteId(id);
    activate(*window);
    clickIntoEditor();
    typeAtEnd(QStringLiteral(" typed"));
    const QString typed = QStringLiteral("+ first typed");
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    ASSERT_EQ(second->controller().editor().text(), typed);
    clickIntoEditor(second.get());
    const auto bothShow = [&](const QString &text) {
        return editor()->exactText() == text && editorOf(*second)->exactText() == text;
    };

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(bothShow(start));
    EXPECT_TRUE(waitForStored(id, start));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(bothShow(typed));
    EXPECT_TRUE(waitForStored(id, typed));
    second->close();
}

// Deleting the note both windows show: both move to the next note, with its
// title, rendered pane and capture road; keys then edit that note, and a
// capture aimed at the deleted note is refused with the text kept.
TEST_F(SharedNoteFilesJourneyTest, DeletingTheOpenNoteMovesEveryWindowOnAndKeysNeverEditIt)
{
    const qint64 doomed = *controller().noteList().selectedNoteId();
    const qint64 next = makeNote(QStringLiteral("Next"), QStringLiteral("+ next"));
    clickIntoEditor();
    typeText(QStringLiteral("+ doomed"));
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(doomed);
    activate(*window);

    clickIntoEditor();
    press(Qt::Key_L, Qt::ControlModifier);
    auto *browser = window->findChild<NoteBrowserView *>();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible(); }, 10000));
    browser->requestDelete(doomed); // the row's Delete
    browser->requestDelete(doomed); // and its "Sure?"
    QCoreApplication::processEvents();
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller().isBrowsing());

    ASSERT_TRUE(database->fetchNote(doomed)->deletedAt);
    EXPECT_EQ(database->fetchNote(doomed)->rawText, QStringLiteral("+ doomed"));
    for (MainWindow *shown : {window.get(), second.get()}) {
        SCOPED_TRACE(shown == window.get() ? "first window" : "second window");
        MainWindowController &c = shown->controller();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.editor().noteId() == next; }, 10000));
        EXPECT_EQ(c.editor().text(), QStringLiteral("+ next"));
        EXPECT_EQ(c.editor().noteTitle(), QStringLiteral("Next"));
        EXPECT_EQ(c.rendered().noteId(), next);
    }

    // The keys go on into the note shown, without a click.
    EXPECT_EQ(QApplication::focusWidget(), editor());
    typeAtEnd(QStringLiteral("\n+ after the delete"));
    EXPECT_TRUE(waitForStored(next, QStringLiteral("+ next\n+ after the delete")));
    capture->setTargetNoteId(doomed);
    EXPECT_FALSE(capture->capture(QStringLiteral("+ into the trash?")));
    QTest::qWait(600);
    EXPECT_EQ(database->fetchNote(doomed)->rawText, QStringLiteral("+ doomed"));
    second->close();
}

// The typing could not be stored: switching to another note, or a reload
// from the vault, leaves the note and its text in the window; once the
// database takes writes again the switch goes through.
TEST_F(SharedNoteFilesJourneyTest, AFailedFlushKeepsTheNoteOpen)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    const qint64 other = makeNote(QStringLiteral("Other"), QStringLiteral("+ other"));
    breakNoteWrites(*database);
    clickIntoEditor();
    typeText(QStringLiteral("+ unstored"));
    controller().noteList().setSelectedNoteId(other);
    EXPECT_EQ(controller().noteList().selectedNoteId(), id);
    EXPECT_EQ(editorModel().noteId(), id);
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ unstored"));

    mendNoteWrites(*database);
    EXPECT_TRUE(waitForStored(id, QStringLiteral("+ unstored")));
    controller().noteList().setSelectedNoteId(other);
    EXPECT_EQ(editorModel().noteId(), other);
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ other"));
}

// Two windows are open; another program writes a few hundred notes into the
// vault. The window that took the watcher's batch closes while most of it is
// still unread and the first notes are being written: every note reaches the
// database all the same, with its text.
TEST_F(SharedNoteFilesJourneyTest, ClosingTheWindowThatTookABatchMidwayLosesNoneOfIt)
{
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    VaultKeeper &keeper = second->controller().context().keeper();
    ASSERT_TRUE(keeper.vaultEvents());
    VaultEventQueue &queue = *keeper.vaultEvents();
    test::HeldVaultWrite held;
    queue.setNoteWrite(held.save());
    // One file read per turn of the event loop: the batch stays in flight.
    queue.setSlice(std::chrono::milliseconds(0));
    QSignalSpy batches(&keeper, &VaultKeeper::vaultEventsReceived);
    constexpr int written = 300;
    const QString script = QStringLiteral("i=0; while [ $i -lt %1 ]; do printf '+ outside %s' $i > \"Outside $i.tessaly\"; "
                                          "i=$((i + 1)); done")
                               .arg(written);
    QProcess writer;
    writer.setWorkingDirectory(vaultPath);
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    ASSERT_TRUE(batches.wait(10000));
    ASSERT_TRUE(queue.hasQueued());
    // The first file read is being written, on the writer's thread; the
    // event loop does not turn meanwhile, so the rest stays unread.
    for (QDeadlineTimer deadline(10000); held.writes.load() == 0 && !deadline.hasExpired();)
        QThread::yieldCurrentThread();
    ASSERT_EQ(held.writes.load(), 1);

    held.release();
    window->close();
    window.reset();
    const auto arrived = [&] {
        qsizetype count = 0;
        for (const Note &note : database->fetchNoteList())
            count += note.title.startsWith(QStringLiteral("Outside "));
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived() == written; }, 60000)) << arrived() << " of " << written;
    QStringList wrong;
    for (int i = 0; i < written; ++i) {
        const std::optional<Note> note = database->fetchNoteByTitle(QStringLiteral("Outside %1").arg(i));
        if (!note || note->rawText != QStringLiteral("+ outside %1").arg(i))
            wrong.append(QString::number(i));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " missing or wrong, the first: Outside "
                                 << wrong.value(0).toStdString();
    second->close();
}

} // namespace
