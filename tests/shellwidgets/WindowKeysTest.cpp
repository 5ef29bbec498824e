// Keys typed into an assembled main window go where the user's focus is:
// each key is sent to the application's focus widget, never to a widget the
// test picks, so that a focus left on a hidden widget shows.

#include "shell/widgets/MainWindow.h"

#include "browser/NoteListViewModel.h"
#include "browser/widgets/NoteBrowserView.h"
#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "export/URLActionHandler.h"
#include "platform/FolderBookmark.h"
#include "platform/PaletteApplicationAppearance.h"
#include "shell/MainWindowController.h"
#include "shell/widgets/InlineSettingsView.h"
#include "shell/widgets/MainMenuBar.h"
#include "storage/AppDatabase.h"
#include "themes/ThemeManager.h"

#include "FixedAppearance.h"
#include "ScopedEnvironment.h"
#include "TempSettings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessaly;

namespace {

// A window over its own data folder, settings, database and vault folder,
// loaded and active, with the one note it made for the empty database.
class WindowKeysTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("vault")));
        vaultPath = dir.filePath(QStringLiteral("vault"));
        settings->setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(vaultPath));
        database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                                 settings.get());
        themes = std::make_unique<ThemeManager>(*settings, desktop, application);
        capture = std::make_unique<QuickCaptureService>(*settings, database.get());
        window = std::make_unique<MainWindow>(
            MainWindowServices{*database, *settings, *themes, *capture, urlActions, nullptr, nullptr, {}}, 1);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(900, 600);
        QSignalSpy shown(window.get(), &MainWindow::firstNoteShown);
        window->show();
        ASSERT_TRUE(shown.wait(5000));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(database->fetchAllNotes().size(), 1);
        firstNote = *controller().noteList().selectedNoteId();
    }
    void TearDown() override { window.reset(); }

    MainWindowController &controller() { return window->controller(); }
    MarkupTextEditor *editor() { return window->findChild<MarkupTextEditor *>(); }

    // As the user would: a click into the text.
    void clickIntoEditor()
    {
        QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor(); }, 5000));
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    static void typeText(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClicks(focus, text);
    }
    QAction *menuAction(const QString &text) const
    {
        for (QAction *action : window->menuBar().findChildren<QAction *>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()};
    QString vaultPath;
    std::unique_ptr<AppDatabase> database;
    test::FixedDesktop desktop;
    PaletteApplicationAppearance application{&desktop};
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<QuickCaptureService> capture;
    URLActionHandler urlActions;
    std::unique_ptr<MainWindow> window;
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return database->fetchAllNotes().size() == before + 1; }, 5000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == browser->newNoteField(); }, 5000));
    EXPECT_TRUE(browser->isCreatingNewNote());
    EXPECT_FALSE(controller().noteList().pendingNewNote());
    EXPECT_EQ(database->fetchAllNotes().size(), before);
}

} // namespace
