// Keys typed into an assembled main window go where the user's focus is:
// each key is sent to the application's focus widget, never to a widget the
// test picks, so that a focus left on a hidden widget shows.

#include "AssembledWindowTest.h"

#include "browser/BrowserListModel.h"
#include "browser/NoteListViewModel.h"
#include "browser/widgets/NoteBrowserView.h"
#include "chrome/DrawnTextField.h"
#include "shell/widgets/InlineSettingsView.h"

#include <QFile>

using namespace tessaly;

namespace {

// The window made the one note of the empty database.
class WindowKeysTest : public test::AssembledWindowTest {
protected:
    void SetUp() override
    {
        AssembledWindowTest::SetUp();
        ASSERT_EQ(database->fetchAllNotes().size(), 1);
        firstNote = *controller().noteList().selectedNoteId();
    }

    qint64 firstNote = 0;
};

TEST_F(WindowKeysTest, KeysTypedWhileTheSettingsAreShownNeverReachTheHiddenEditor)
{
    clickIntoEditor();
    typeText(QStringLiteral("base"));

    // The settings' shortcut, from the editor.
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(controller().isShowingSettings());
    EXPECT_TRUE(window->settingsView().isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    EXPECT_EQ(controller().editor().text(), QStringLiteral("base"));

    // One Escape closes them, and the editor has the keys again.
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller().isShowingSettings());
    EXPECT_EQ(QApplication::focusWidget(), editor());
    typeText(QStringLiteral("x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return database->fetchNote(firstNote)->rawText == QStringLiteral("basex"); },
                                5000));

    // The vault's file of the note has the text too, once the window has
    // written what it holds.
    window->close();
    const QStringList files = QDir(vaultPath).entryList({QStringLiteral("*.tessaly")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(vaultPath).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("basex"));
}

TEST_F(WindowKeysTest, NewNoteMakesTheNoteWhereverTheRequestComesFrom)
{
    // The editor is shown: the window makes the note at once, however asked.
    const struct {
        const char *name;
        std::function<void()> ask;
    } routes[] = {
        {"Ctrl+N", [] { press(Qt::Key_N, Qt::ControlModifier); }},
        {"File > New Note", [this] {
             QAction *action = menuAction(QStringLiteral("New Note"));
             ASSERT_TRUE(action);
             action->trigger();
         }},
    };
    NoteBrowserView *browser = nullptr;
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        clickIntoEditor();
        const qsizetype before = database->fetchAllNotes().size();
        route.ask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return database->fetchAllNotes().size() == before + 1; }, 10000));
        EXPECT_FALSE(controller().noteList().pendingNewNote());
        EXPECT_EQ(controller().editor().noteId(), controller().noteList().selectedNoteId());
        EXPECT_NE(controller().editor().noteId(), std::optional<qint64>(firstNote));

        // Nothing of the request waits in the browser.
        controller().openBrowser();
        browser = window->findChild<NoteBrowserView *>();
        ASSERT_TRUE(browser);
        QCoreApplication::processEvents();
        EXPECT_FALSE(browser->isCreatingNewNote());
        controller().closeBrowser();
    }

    // The browser is shown: its new-note field takes the request instead.
    controller().openBrowser();
    ASSERT_TRUE(browser->isVisible());
    const qsizetype before = database->fetchAllNotes().size();
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == browser->newNoteField(); }, 10000));
    EXPECT_TRUE(browser->isCreatingNewNote());
    EXPECT_FALSE(controller().noteList().pendingNewNote());
    EXPECT_EQ(database->fetchAllNotes().size(), before);
}

// The trash section is collapsed each time the browser is shown anew: left
// with Escape and opened again with Ctrl+L, it shows the trash's header
// alone, however it was left.
TEST_F(WindowKeysTest, TheTrashIsCollapsedWhenTheBrowserIsShownAgain)
{
    Note old(QStringLiteral("Old draft"));
    database->saveNote(old);
    controller().noteList().deleteNote(*old.id);
    clickIntoEditor();
    press(Qt::Key_L, Qt::ControlModifier);
    auto *browser = window->findChild<NoteBrowserView *>();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible() && browser->rows().rowCount() > 0
                                             && browser->rows().kind(browser->rows().rowCount() - 1)
                                                    == BrowserListModel::Kind::trashHeader; },
                                10000));
    const auto trashedRowShown = [&] {
        const int last = browser->rows().rowCount() - 1;
        return last >= 0 && browser->rows().kind(last) == BrowserListModel::Kind::trashedNote;
    };
    for (const bool expanded : {true, false}) {
        SCOPED_TRACE(expanded);
        browser->rows().setTrashExpanded(expanded);
        ASSERT_EQ(trashedRowShown(), expanded);
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->isVisible(); }, 10000));
        press(Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible(); }, 10000));
        EXPECT_FALSE(browser->rows().isTrashExpanded());
        EXPECT_FALSE(trashedRowShown());
    }
}

} // namespace
