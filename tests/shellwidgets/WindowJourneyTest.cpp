// Journeys a user takes every day through the assembled window, with keys
// sent where the focus is: at the end of each the database and the note
// files hold every typed line, also after quitting and starting again.

#include "AssembledWindowTest.h"

#include "browser/NoteListViewModel.h"
#include "editor/widgets/EditorPaneView.h"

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().noteList().selectedNoteId() != first; }, 5000));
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

} // namespace
