#pragma once

// A main window assembled as the program assembles it, over a data folder,
// settings, database and vault folder of its own, shown, loaded and active.
// Keys go to the application's focus widget, never to a widget the test
// picks, so that a focus left on a hidden widget shows; quitting and starting
// again keeps the folders.

#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "export/URLActionHandler.h"
#include "platform/FolderBookmark.h"
#include "platform/PaletteApplicationAppearance.h"
#include "shell/MainWindowController.h"
#include "shell/widgets/MainMenuBar.h"
#include "shell/widgets/MainWindow.h"
#include "storage/AppDatabase.h"
#include "themes/ThemeManager.h"
#include "vault/NoteFileDoor.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"

#include "FixedAppearance.h"
#include "ScopedEnvironment.h"
#include "TempSettings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace tessaly::test {

class AssembledWindowTest : public TempSettingsTest {
protected:
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("vault")));
        vaultPath = QDir(dir.filePath(QStringLiteral("vault"))).canonicalPath();
        settings->setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(vaultPath));
        themes = std::make_unique<ThemeManager>(*settings, desktop, application);
        start();
    }
    void TearDown() override { quit(); }

    // Opens the database and shows a window over it, with its first note
    // open and the keyboard focus.
    void start()
    {
        database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                                 settings.get());
        capture = std::make_unique<QuickCaptureService>(*settings, database.get());
        window = std::make_unique<MainWindow>(
            MainWindowServices{*database, *settings, *themes, *capture, urlActions, nullptr, nullptr, {}}, 1);
        show(*window);
    }
    // A note stored with the text, its file not written yet.
    qint64 makeNote(const QString &title, const QString &text)
    {
        Note note(title, database->clock());
        note.rawText = text;
        database->saveNote(note);
        return *note.id;
    }
    // A note stored with the text and its file as the program writes it.
    qint64 makeNoteWithFile(const QString &title, const QString &text)
    {
        const qint64 id = makeNote(title, text);
        EXPECT_EQ(VaultKeeper::of(*database)->writeNoteFile(title, text).outcome,
                  NoteFileDoor::FileWrite::Outcome::written);
        return id;
    }
    // Another window over the same folders, shown with its first note open.
    std::unique_ptr<MainWindow> openAnotherWindow(int number)
    {
        auto another = std::make_unique<MainWindow>(
            MainWindowServices{*database, *settings, *themes, *capture, urlActions, nullptr, nullptr, {}}, number);
        show(*another);
        return another;
    }
    static void show(MainWindow &shown)
    {
        shown.setAttribute(Qt::WA_DeleteOnClose, false);
        shown.resize(900, 600);
        QSignalSpy firstNote(&shown, &MainWindow::firstNoteShown);
        shown.show();
        ASSERT_TRUE(firstNote.wait(10000));
        activate(shown);
    }
    static void activate(MainWindow &active)
    {
        active.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    }
    // Closes the window as the user does (it writes what it holds) and lets
    // go of the database.
    void quit()
    {
        if (window)
            window->close();
        window.reset();
        capture.reset();
        database.reset();
    }
    void quitAndStartAgain()
    {
        quit();
        start();
    }

    MainWindowController &controller() { return window->controller(); }
    EditorViewModel &editorModel() { return controller().editor(); }
    MarkupTextEditor *editor() { return editorOf(*window); }
    static MarkupTextEditor *editorOf(MainWindow &of) { return of.findChild<MarkupTextEditor *>(); }
    QString noteFile(const QString &title) const
    {
        return QDir(vaultPath).filePath(VaultManager::fileName(title) + QStringLiteral(".tessaly"));
    }

    // As the user would: a click into the text (of the window, else the first).
    void clickIntoEditor(MainWindow *of = nullptr)
    {
        MarkupTextEditor *text = editorOf(of ? *of : *window);
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text; }, 10000));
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
    // Waits until the note's stored text is `text`.
    bool waitForStored(qint64 id, const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<Note> note = database->fetchNote(id);
                return note && note->rawText == text;
            },
            5000);
    }

    ScopedEnvironment dataHome{"XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()};
    QString vaultPath;
    std::unique_ptr<AppDatabase> database;
    FixedDesktop desktop;
    PaletteApplicationAppearance application{&desktop};
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<QuickCaptureService> capture;
    URLActionHandler urlActions;
    std::unique_ptr<MainWindow> window;
};

} // namespace tessaly::test
