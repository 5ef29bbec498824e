// Journeys a user takes every day through the assembled window, with keys
// sent where the focus is: at the end of each the database and the note
// files hold every typed line, also after quitting and starting again.

#include "AssembledWindowTest.h"

#include "browser/NoteListViewModel.h"
#include "browser/widgets/NoteBrowserView.h"
#include "items/widgets/LinkifiedTextView.h"
#include "editor/widgets/EditorPaneView.h"
#include "editor/widgets/NoteTitleField.h"
#include "pane/RenderedPaneView.h"
#include "rendered/RenderedViewModel.h"
#include "vault/WriteEchoTracker.h"

#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include "TestFiles.h"

using namespace tessaly;

namespace {

class WindowJourneyTest : public test::AssembledWindowTest {};

TEST_F(WindowJourneyTest, TypingAcrossTwoNotesAndStartingAgainKeepsEveryLine)
{
    const qint64 first = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ first line"));

    // A second note, made from the keyboard, takes the typing.
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().noteList().selectedNoteId() != first; }, 10000));
    const qint64 second = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ second line"));

    // Back to the first note, typing at its end.
    controller().noteList().setSelectedNoteId(first);
    ASSERT_EQ(editorModel().noteId(), first);
    clickIntoEditor();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Return);
    typeText(QStringLiteral("+ added later"));
    const QString firstText = QStringLiteral("+ first line\n+ added later");
    EXPECT_TRUE(waitForStored(first, firstText));
    EXPECT_TRUE(waitForStored(second, QStringLiteral("+ second line")));

    const QString firstTitle = database->fetchNote(first)->title;
    const QString secondTitle = database->fetchNote(second)->title;
    quitAndStartAgain();
    EXPECT_EQ(database->fetchNote(first)->rawText, firstText);
    EXPECT_EQ(database->fetchNote(second)->rawText, QStringLiteral("+ second line"));
    EXPECT_EQ(test::readAll(noteFile(firstTitle)), firstText.toUtf8());
    EXPECT_EQ(test::readAll(noteFile(secondTitle)), QByteArrayLiteral("+ second line"));
    EXPECT_EQ(database->fetchAllNotes().size(), 2);
    EXPECT_FALSE(editorModel().externallyModified());
}

TEST_F(WindowJourneyTest, AnOutsideEditWhileTypingRaisesTheBannerAndReloadTakesIt)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ mine"));
    ASSERT_TRUE(waitForStored(id, QStringLiteral("+ mine")));
    const QString file = noteFile(database->fetchNote(id)->title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == QByteArrayLiteral("+ mine"); }, 10000));

    // Another program writes the file while the user goes on typing.
    test::writeFile(file, "+ theirs\n");
    typeText(QStringLiteral(" and more"));
    auto *pane = window->findChild<EditorPaneView *>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isBannerShown(); }, 10000));
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ mine and more"));
    EXPECT_EQ(test::readAll(file), QByteArrayLiteral("+ theirs\n"));

    editorModel().reloadFromVault();
    EXPECT_FALSE(pane->isBannerShown());
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ theirs\n"));
    EXPECT_TRUE(waitForStored(id, QStringLiteral("+ theirs\n")));
}

// Qt's layout shapes a line in pieces of at most 4,096 units, there in the
// middle of a character of two: a click on it puts the caret at an edge of
// the character, and a letter typed there reaches the database and the file
// with every character whole.
TEST_F(WindowJourneyTest, ALetterTypedWhereALongLineIsCutKeepsEveryCharacterWhole)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    const QString text = QStringLiteral("x") + QStringLiteral("\U0001D400").repeated(3000);
    editorModel().setText(text);
    ASSERT_TRUE(waitForStored(id, text));
    clickIntoEditor();
    MarkupTextEditor *view = editor();
    QTextCursor near(view->document());
    near.setPosition(4095);
    view->setTextCursor(near);
    view->ensureCursorVisible();
    // Clicks on every pixel of the character drawn across the cut.
    const auto xOf = [&](int position) {
        QTextCursor at(view->document());
        at.setPosition(position);
        return view->cursorRect(at);
    };
    const QRect before = xOf(4095);
    const int after = xOf(4097).x();
    ASSERT_TRUE(view->viewport()->rect().contains(before.center()));
    ASSERT_LT(before.x(), after);
    int caret = -1;
    for (int x = before.x(); x <= after; ++x) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, before.center().y()));
        caret = view->textCursor().position();
        ASSERT_FALSE(text.at(caret).isLowSurrogate()) << caret << " clicked at " << x;
    }

    typeText(QStringLiteral("Q"));
    const QString typed = QString(text).insert(caret, QLatin1Char('Q'));
    EXPECT_TRUE(waitForStored(id, typed));
    const QString file = noteFile(database->fetchNote(id)->title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == typed.toUtf8(); }, 10000));
}

// A link that opens the note already shown brings the rendered pane to the
// top at once; the first edit after it is followed like any other, not spent
// on that jump.
TEST_F(WindowJourneyTest, ThePaneFollowsTheFirstEditAfterALinkOpensTheShownNote)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    QStringList lines;
    for (int line = 1; line <= 300; ++line)
        lines << QStringLiteral("+ line %1").arg(line);
    const QString text = lines.join(QLatin1Char('\n'));
    editorModel().setText(text);
    ASSERT_TRUE(waitForStored(id, text));
    auto *pane = window->findChild<RenderedPaneView *>();
    ASSERT_TRUE(pane);
    QScrollBar *bar = pane->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > pane->scrollArea()->viewport()->height(); }, 10000));

    urlActions.handle(QStringLiteral("tessaly://x-callback-url/open?id=%1").arg(id));
    ASSERT_FALSE(urlActions.pendingSelectNoteId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isScrollPending() && bar->value() == 0; }, 10000));

    // Typing at line 297: the pane follows the caret down.
    clickIntoEditor();
    press(Qt::Key_End, Qt::ControlModifier);
    for (int up = 0; up < 3; ++up)
        press(Qt::Key_Up);
    press(Qt::Key_End);
    typeText(QStringLiteral(" x"));
    ASSERT_EQ(editorModel().text().section(QLatin1Char('\n'), 296, 296), QStringLiteral("+ line 297 x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > bar->maximum() / 2; }, 10000))
        << bar->value() << " of " << bar->maximum();
}

// A link prepends to the note being typed in: the window takes it as an edit
// of its own before the line being typed, whose caret stays on that line,
// another window showing the note takes it from that one, and the note is
// stored with both.
TEST_F(WindowJourneyTest, ALinksPrependLandsBeforeTheLineBeingTyped)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    activate(*window);
    clickIntoEditor();
    typeText(QStringLiteral("+ typing"));
    press(Qt::Key_Home);
    const URLActionHandler::Outcome answered =
        urlActions.handleURL(QStringLiteral("tessaly://x-callback-url/add-text?id=%1&mode=prepend&text=%2B%20top").arg(id));
    ASSERT_TRUE(answered.result);
    EXPECT_EQ(database->fetchNote(id)->rawText, QStringLiteral("+ top\n+ typing"));
    EXPECT_EQ(second->controller().editor().text(), QStringLiteral("+ top\n+ typing"));
    EXPECT_EQ(editorOf(*second)->exactText(), QStringLiteral("+ top\n+ typing"));
    typeText(QStringLiteral("x"));
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ top\nx+ typing"));
    EXPECT_TRUE(waitForStored(id, QStringLiteral("+ top\nx+ typing")));
    const QString file = noteFile(database->fetchNote(id)->title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == QByteArrayLiteral("+ top\nx+ typing"); }, 10000));
    EXPECT_FALSE(editorModel().externallyModified());
    EXPECT_EQ(second->controller().editor().text(), QStringLiteral("+ top\nx+ typing"));
    EXPECT_FALSE(second->controller().editor().externallyModified());
    second->close();
}

// Two windows on one note: the line one window stored reaches the other,
// where typing goes on from it; both lines end in the database and the file.
TEST_F(WindowJourneyTest, TwoWindowsOnOneNoteKeepBothWindowsLines)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ start"));
    ASSERT_TRUE(waitForStored(id, QStringLiteral("+ start")));

    std::unique_ptr<MainWindow> second = openAnotherWindow(2);
    second->controller().noteList().setSelectedNoteId(id);
    ASSERT_EQ(second->controller().editor().text(), QStringLiteral("+ start"));
    clickIntoEditor(second.get());
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Return);
    typeText(QStringLiteral("+ from the second window"));
    const QString both = QStringLiteral("+ start\n+ from the second window");
    ASSERT_TRUE(waitForStored(id, both));

    // The first window shows it, and typing there goes on from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorModel().text() == both; }, 10000));
    EXPECT_FALSE(editorModel().externallyModified());
    activate(*window);
    clickIntoEditor();
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Return);
    typeText(QStringLiteral("+ from the first window"));
    const QString all = both + QStringLiteral("\n+ from the first window");
    EXPECT_TRUE(waitForStored(id, all));
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->controller().editor().text() == all; }, 10000));

    const QString title = database->fetchNote(id)->title;
    second->close();
    second.reset();
    quitAndStartAgain();
    EXPECT_EQ(database->fetchNote(id)->rawText, all);
    EXPECT_EQ(test::readAll(noteFile(title)), all.toUtf8());
    const std::optional<Note> kept = database->fetchNoteByTitle(title + QStringLiteral(" (changed on disk)"));
    EXPECT_FALSE(kept) << (kept ? kept->rawText.toStdString() : std::string());
}

// Browsing and deleting the open note after its text reached its file: the
// note and its file go to the trash with what was typed, and the next start
// finds no live note of it.
TEST_F(WindowJourneyTest, DeletingTheOpenNoteFromTheBrowserKeepsItInTheTrashAcrossARestart)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ soon in the trash"));
    ASSERT_TRUE(waitForStored(id, QStringLiteral("+ soon in the trash")));
    const QString title = database->fetchNote(id)->title;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::readAll(noteFile(title)) == QByteArrayLiteral("+ soon in the trash"); }, 10000));
    typeText(QStringLiteral(" and more"));

    controller().openBrowser();
    auto *browser = window->findChild<NoteBrowserView *>();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible(); }, 10000));
    browser->requestDelete(id); // the row's Delete
    browser->requestDelete(id); // and its "Sure?"
    QCoreApplication::processEvents();

    const QString typed = QStringLiteral("+ soon in the trash and more");
    // The window, left without a note, made a new one, which may take the
    // freed date title: its file holds nothing of the deleted text.
    EXPECT_NE(test::readAll(noteFile(title)), typed.toUtf8());
    VaultManager files(vaultPath, std::make_shared<WriteEchoTracker>());
    EXPECT_EQ(test::readAll(files.trashedNoteFilePath(title)), typed.toUtf8());
    EXPECT_TRUE(database->fetchNote(id)->deletedAt);
    EXPECT_EQ(database->fetchNote(id)->rawText, typed);

    // The window starting on an empty list makes a new note, which may take
    // the same date title: its file must not bring the deleted text back.
    quitAndStartAgain();
    EXPECT_TRUE(database->fetchNote(id)->deletedAt);
    EXPECT_NE(test::readAll(noteFile(title)), typed.toUtf8());
    for (const Note &note : database->fetchAllNotes())
        EXPECT_TRUE(note.id == id || note.rawText != typed) << note.title.toStdString();
}

// A search in the browser that finds nothing highlights no row: the pane
// goes back from the last row it previewed to the note open in the editor,
// its items under its title.
TEST_F(WindowJourneyTest, ASearchFindingNothingLeavesThePaneOnTheOpenNote)
{
    const qint64 open = *controller().noteList().selectedNoteId();
    editorModel().setText(QStringLiteral("# Open here\n+ a task"));
    ASSERT_TRUE(waitForStored(open, QStringLiteral("# Open here\n+ a task")));
    clickIntoEditor();
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().noteList().selectedNoteId() != open; }, 10000));
    const qint64 other = *controller().noteList().selectedNoteId();
    editorModel().setText(QStringLiteral("# Elsewhere\n+ another task"));
    ASSERT_TRUE(waitForStored(other, QStringLiteral("# Elsewhere\n+ another task")));
    controller().noteList().setSelectedNoteId(open);
    ASSERT_EQ(editorModel().noteId(), open);
    auto *pane = window->findChild<RenderedPaneView *>();
    ASSERT_TRUE(pane);
    const auto shows = [&](qint64 id, const QString &heading) {
        const QList<RenderedSection> &sections = controller().rendered().sections();
        return controller().rendered().noteId() == id && !sections.isEmpty() && sections.first().heading == heading &&
               pane->titleView()->shownText().text == database->fetchNote(id)->title;
    };

    controller().openBrowser();
    auto *browser = window->findChild<NoteBrowserView *>();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible(); }, 10000));
    controller().setHighlightedNoteId(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(other, QStringLiteral("Elsewhere")); }, 10000));

    browser->toggleSearch();
    QTest::keyClicks(browser->searchField(), QStringLiteral("qqq nowhere"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().highlightedNoteId(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(open, QStringLiteral("Open here")); }, 10000))
        << pane->titleView()->shownText().text.toStdString();
}

// Renaming the note in its title field: the note's file follows the title,
// and the next start finds one note under the new name with its text.
TEST_F(WindowJourneyTest, RenamingTheNoteMovesItsFileAndSurvivesARestart)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ kept under the new name"));
    ASSERT_TRUE(waitForStored(id, QStringLiteral("+ kept under the new name")));
    const QString oldTitle = database->fetchNote(id)->title;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::readAll(noteFile(oldTitle)) == QByteArrayLiteral("+ kept under the new name"); }, 10000));

    NoteTitleField *title = editor()->titleField();
    QTest::mouseClick(title->viewport(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == title; }, 10000));
    press(Qt::Key_A, Qt::ControlModifier);
    typeText(QStringLiteral("Groceries"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return database->fetchNote(id)->title == QStringLiteral("Groceries"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(noteFile(QStringLiteral("Groceries"))); }, 10000));
    EXPECT_FALSE(QFile::exists(noteFile(oldTitle)));

    quitAndStartAgain();
    const Note note = *database->fetchNote(id);
    EXPECT_EQ(note.title, QStringLiteral("Groceries"));
    EXPECT_FALSE(note.deletedAt);
    EXPECT_EQ(note.rawText, QStringLiteral("+ kept under the new name"));
    EXPECT_EQ(test::readAll(noteFile(QStringLiteral("Groceries"))), QByteArrayLiteral("+ kept under the new name"));
    EXPECT_FALSE(QFile::exists(noteFile(oldTitle)));
    EXPECT_EQ(database->fetchAllNotes().size(), 1);
}

} // namespace

// The process ends (a kill, a power cut) after a typed line was stored and
// before the note's file was written: the next start writes the file from
// the database, and no banner asks about a change nobody made.
TEST_F(WindowJourneyTest, AKillBeforeTheFileWriteIsMendedAtTheNextStartWithoutABanner)
{
    const qint64 id = *controller().noteList().selectedNoteId();
    clickIntoEditor();
    typeText(QStringLiteral("+ written"));
    const QString file = noteFile(database->fetchNote(id)->title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::readAll(file) == QByteArrayLiteral("+ written"); }, 10000));
    quit();

    // What the killed process left: the line stored, the file behind it.
    {
        AppDatabase killed(dir.filePath(QStringLiteral("db.sqlite")));
        Note row = *killed.fetchNote(id);
        row.rawText = QStringLiteral("+ written\n+ stored, never written");
        killed.saveNote(row);
    }
    start();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::readAll(file) == QByteArrayLiteral("+ written\n+ stored, never written"); }, 10000));
    EXPECT_EQ(editorModel().text(), QStringLiteral("+ written\n+ stored, never written"));

    clickIntoEditor();
    press(Qt::Key_End, Qt::ControlModifier);
    typeText(QStringLiteral("!"));
    QSignalSpy written(&editorModel(), &EditorViewModel::vaultWriteFinished);
    ASSERT_TRUE(written.wait(10000));
    EXPECT_FALSE(editorModel().externallyModified());
    EXPECT_EQ(test::readAll(file), QByteArrayLiteral("+ written\n+ stored, never written!"));
    EXPECT_FALSE(database->fetchNoteByTitle(database->fetchNote(id)->title + QStringLiteral(" (changed on disk)")));
}
