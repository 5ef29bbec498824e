#include "shell/widgets/MainWindow.h"

#include "browser/BrowserListModel.h"
#include "browser/widgets/NoteBrowserView.h"
#include "capture/QuickCaptureService.h"
#include "cheatsheet/widgets/CheatSheetView.h"
#include "chrome/AnimatedValue.h"
#include "chrome/FlashOverlay.h"
#include "chrome/TitleBarOverlay.h"
#include "editor/EditorViewModel.h"
#include "export/URLActionHandler.h"
#include "media/MediaBrowserViewModel.h"
#include "media/MediaLibrary.h"
#include "media/widgets/MediaBrowserView.h"
#include "media/widgets/MediaGridCell.h"
#include "media/widgets/MediaGridView.h"
#include "media/widgets/MediaPreviewView.h"
#include "pane/RenderedPaneView.h"
#include "platform/DesktopAppearance.h"
#include "platform/DesktopMotion.h"
#include "platform/DesktopServices.h"
#include "platform/FolderBookmark.h"
#include "platform/VaultConfiguration.h"
#include "platform/PaletteApplicationAppearance.h"
#include "settings/widgets/SettingsPanel.h"
#include "shell/MainWindowController.h"
#include "shell/WindowFlash.h"
#include "shell/widgets/InlineSettingsView.h"
#include "shell/widgets/MainMenuBar.h"
#include "shell/widgets/MainWindowRegistry.h"
#include "shell/widgets/SplitPaneView.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include "Contrast.h"
#include "FixedAppearance.h"
#include "ScopedEnvironment.h"
#include "TempSettings.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tessaly;

namespace {

class SwitchableMotion : public DesktopMotion {
public:
    bool reduceMotion() const override { return reduce; }
    bool reduce = false;
};

// A window over a database and settings of its own, with one stored note.
class MainWindowTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        settings->setBool(QStringLiteral("themeFollowSystem"), false);
        settings->setString(QStringLiteral("themeSelectedId"), QStringLiteral("system-dark"));
        database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                                 settings.get());
        Note note(QStringLiteral("Groceries"));
        note.rawText = QStringLiteral("+ milk\n+ bread\n");
        database->saveNote(note);
        noteId = *note.id;
        themes = std::make_unique<ThemeManager>(*settings, desktop, application);
        capture = std::make_unique<QuickCaptureService>(*settings, database.get());
    }

    MainWindowServices services()
    {
        return MainWindowServices{.database = *database,
                                  .settings = *settings,
                                  .themes = *themes,
                                  .capture = *capture,
                                  .urlActions = urlActions};
    }

    // Shows the window off screen and waits until it has its note.
    static void showAndLoad(MainWindow &window)
    {
        QSignalSpy shown(&window, &MainWindow::firstNoteShown);
        window.show();
        ASSERT_TRUE(shown.wait(10000));
    }

    qint64 noteId = 0;
    std::unique_ptr<AppDatabase> database;
    test::FixedDesktop desktop;
    PaletteApplicationAppearance application{&desktop};
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<QuickCaptureService> capture;
    URLActionHandler urlActions;
};

TEST_F(MainWindowTest, OpensTheFirstNoteAndNamesItselfAfterIt)
{
    MainWindow window(services(), 3);
    EXPECT_EQ(window.objectName(), QStringLiteral("main-3"));
    EXPECT_TRUE(MainWindow::isMainWindow(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaly")); // nothing open yet
    showAndLoad(window);

    EXPECT_EQ(window.controller().editor().noteId(), noteId);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Groceries"));
    EXPECT_EQ(window.controller().editor().text(), QStringLiteral("+ milk\n+ bread\n"));
    EXPECT_GE(window.minimumWidth(), 600);

    // Hiding a pane lets the window narrow to one pane's width.
    settings->setBool(QStringLiteral("showRenderedPane"), false);
    QApplication::processEvents();
    EXPECT_EQ(window.minimumWidth(), 300);
    EXPECT_EQ(window.minimumHeight(), 400);
}

// The menu strip is a row of its own: no visible part of the panes, the
// browser or the settings lies under it, where it could not be seen or
// clicked (a banner's buttons, the new-note field, a pane's first line).
TEST_F(MainWindowTest, NothingOfThePanesLiesUnderTheMenuStrip)
{
    MainWindow window(services(), 1);
    window.resize(900, 600);
    showAndLoad(window);
    ASSERT_FALSE(window.menuBar().isNativeMenuBar());
    const QRect strip = window.menuBar().geometry();
    ASSERT_GT(strip.height(), 0);

    const auto coveredWidgets = [&] {
        QStringList covered;
        for (QWidget *content : {static_cast<QWidget *>(&window.splitPane()),
                                 static_cast<QWidget *>(&window.settingsView())}) {
            QList<QWidget *> widgets = content->findChildren<QWidget *>();
            widgets.prepend(content);
            for (QWidget *widget : widgets) {
                if (!widget->isVisibleTo(&window) || widget->size().isEmpty())
                    continue;
                const QRect onWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
                if (onWindow.intersects(strip))
                    covered.append(QString::fromLatin1(widget->metaObject()->className()));
            }
        }
        return covered;
    };
    EXPECT_EQ(coveredWidgets(), QStringList()) << "editing";
    window.controller().openBrowser();
    QApplication::processEvents();
    EXPECT_EQ(coveredWidgets(), QStringList()) << "browsing";
    window.controller().closeBrowser();
    window.controller().openSettings();
    QApplication::processEvents();
    EXPECT_TRUE(window.settingsView().isVisible());
    EXPECT_EQ(coveredWidgets(), QStringList()) << "settings";
}

TEST_F(MainWindowTest, ClosingWritesWhatTheEditorStillHolds)
{
    auto *window = new MainWindow(services(), 1);
    QPointer<MainWindow> guard(window);
    showAndLoad(*window);
    // Typed text waits for its delay before it is stored; closing must not
    // lose it.
    window->controller().editor().setText(QStringLiteral("+ milk\n+ bread\n+ eggs\n"));
    ASSERT_EQ(database->fetchNote(noteId)->rawText, QStringLiteral("+ milk\n+ bread\n"));
    window->close();
    EXPECT_EQ(database->fetchNote(noteId)->rawText, QStringLiteral("+ milk\n+ bread\n+ eggs\n"));

    // The window goes with its models once closed.
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(MainWindowTest, FlashesOnItsOwnWindowInTheThemesColours)
{
    MainWindow first(services(), 1);
    MainWindow second(services(), 2);
    showAndLoad(first);
    showAndLoad(second);

    first.controller().windowFlash().flash(false);
    first.controller().windowFlash().flash(true);
    const QList<FlashOverlay *> overlays = first.findChildren<FlashOverlay *>();
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_EQ(overlays.first()->objectName(), QStringLiteral("com.tessaly.windowFlash"));
    EXPECT_TRUE(second.findChildren<FlashOverlay *>().isEmpty());

    const Theme &theme = Theme::named(QStringLiteral("system-dark"));
    const RgbaColor success = first.controller().windowFlash().successColor();
    EXPECT_EQ(QColor(success.red, success.green, success.blue).rgb(), theme.color(Theme::copyFlash).rgb());
    const RgbaColor failure = first.controller().windowFlash().failureColor();
    EXPECT_EQ(QColor(failure.red, failure.green, failure.blue).rgb(), theme.color(Theme::mathError).rgb());
}

TEST_F(MainWindowTest, TheCheatSheetTakesTheRenderedNotesPlaceWhileToggled)
{
    MainWindow window(services(), 1);
    showAndLoad(window);
    auto *pane = window.findChild<RenderedPaneView *>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(window.findChild<CheatSheetView *>(), nullptr);

    window.controller().toggleCheatSheet();
    QPointer<CheatSheetView> sheet = window.findChild<CheatSheetView *>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisibleTo(&window));
    EXPECT_FALSE(pane->scrollArea()->isVisibleTo(&window));
    EXPECT_EQ(sheet->theme(), Theme::named(QStringLiteral("system-dark")));
    // The window's mapping reaches it.
    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral(R"({"heading":"="})"));
    EXPECT_EQ(sheet->model().page().sections.at(1).elements.at(1).example.lines.first(), QStringLiteral("= Shopping"));

    window.controller().toggleCheatSheet();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(pane->scrollArea()->isVisibleTo(&window));
}

// The vault folder's path is checked only while the window is the active
// one: behind others, minimised or hidden it waits for the folder's notices.
TEST_F(MainWindowTest, VaultPathIsCheckedOnlyWhileTheWindowIsActive)
{
    const QString vaultPath = dir.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vaultPath + QStringLiteral("/.tessaly")));
    settings->setData(VaultConfiguration::settingsKey, FolderBookmark::bookmarkData(vaultPath));
    MainWindow window(services(), 1);
    showAndLoad(window);
    MainWindowController &controller = window.controller();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 10000));
    EXPECT_TRUE(controller.isCheckingVaultPath());

    // Another window in front.
    QWidget other;
    other.setGeometry(window.geometry().translated(40, 40));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 10000));
    EXPECT_FALSE(controller.isCheckingVaultPath());

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 10000));
    EXPECT_TRUE(controller.isCheckingVaultPath());
    window.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isCheckingVaultPath(); }, 10000));
    window.showNormal();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 10000));
    EXPECT_TRUE(controller.isCheckingVaultPath());
    window.hide();
    EXPECT_FALSE(controller.isCheckingVaultPath());
}

TEST_F(MainWindowTest, TitleBarButtonsFollowTheHoverState)
{
    MainWindow window(services(), 1);
    showAndLoad(window);
    TitleBarOverlay &overlay = window.titleBar();
    EXPECT_EQ(overlay.opacity(), 0.0);
    EXPECT_EQ(overlay.pos(), QPoint(8, 4));

    // The window polls the pointer: resting in the corner of the active
    // window shows the buttons after the delay; leaving hides them.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 10000));
    QCursor::setPos(window.mapToGlobal(QPoint(20, 10)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.opacity() == 1.0; }, 10000));
    QCursor::setPos(window.mapToGlobal(QPoint(20, 60)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.opacity() == 0.0; }, 10000));

    // The pointer is polled only while it is over the window.
    EXPECT_TRUE(window.isPollingPointer());
    QCursor::setPos(window.mapToGlobal(QPoint(20, window.height() + 40)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isPollingPointer(); }, 10000));
    QCursor::setPos(window.mapToGlobal(QPoint(20, 10)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isPollingPointer(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.opacity() == 1.0; }, 10000));
    window.hide();
    EXPECT_FALSE(window.isPollingPointer());
}

TEST_F(MainWindowTest, RegistryRaisesAndCountsItsOpenWindows)
{
    MainWindowRegistry registry(services());
    MainWindow *first = registry.open();
    MainWindow *second = registry.open();
    EXPECT_EQ(first->objectName(), QStringLiteral("main-1"));
    EXPECT_EQ(second->objectName(), QStringLiteral("main-2"));
    ASSERT_EQ(registry.mainWindows().size(), 2);
    EXPECT_EQ(registry.mainWindows().first().window, first);

    second->showMinimized();
    QApplication::processEvents();
    registry.raise(second, {});
    EXPECT_FALSE(second->isMinimized());

    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(registry.windows().size(), 1);
    EXPECT_EQ(registry.windows().first(), second);
    delete second;
    EXPECT_TRUE(registry.mainWindows().isEmpty());
}

// The window's media browsing: the Media Browser command from the menu shows
// the browser in place of the editor's pane, the rendered pane previews the
// selected file, the cell's Reveal goes to the desktop's file manager, and
// Insert puts the reference into the open note at the line the caret was
// on and gives the editor its place back.
TEST_F(MainWindowTest, MediaBrowserTakesTheLeftPanePreviewsRevealsAndInserts)
{
    test::ScopedEnvironment data("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    RecordingDesktopServices desktop;
    DesktopServices::setCurrent(&desktop);
    const auto restore = qScopeGuard([] { DesktopServices::setCurrent(nullptr); });
    const QString picture = internalMediaDirectory() + QStringLiteral("/sunset.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));

    MainWindow window(services(), 1);
    window.resize(900, 700);
    showAndLoad(window);
    QWidget *editorPane = window.splitPane().leftPane();
    window.controller().editor().setCursorLine(1);

    QAction *command = nullptr;
    for (QAction *action : window.menuBar().findChildren<QAction *>()) {
        if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Media Browser"))
            command = action;
    }
    ASSERT_TRUE(command);
    command->trigger();
    auto *browser = window.findChild<MediaBrowserView *>();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(window.controller().isMediaBrowsing());
    EXPECT_EQ(window.splitPane().leftPane(), browser);
    EXPECT_TRUE(browser->isVisibleTo(&window));
    EXPECT_FALSE(editorPane->isVisibleTo(&window));
    ASSERT_EQ(browser->model().allItems().size(), 1);
    EXPECT_EQ(browser->model().allItems().first().path, QFileInfo(picture).absoluteFilePath());

    // Nothing selected, nothing previewed: the note stays in the rendered pane.
    auto *pane = window.findChild<RenderedPaneView *>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(window.findChild<MediaPreviewView *>(), nullptr);
    browser->model().setSelectedItemId(QStringLiteral("media/sunset.png"));
    QPointer<MediaPreviewView> preview = window.findChild<MediaPreviewView *>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->parentWidget(), pane);
    EXPECT_TRUE(preview->isVisibleTo(&window));
    EXPECT_FALSE(pane->scrollArea()->isVisibleTo(&window));
    EXPECT_EQ(preview->item().id, QStringLiteral("media/sunset.png"));

    MediaGridCell *cell = browser->grid().cells().value(QStringLiteral("media/sunset.png"));
    ASSERT_TRUE(cell);
    cell->revealButton()->click();
    EXPECT_EQ(desktop.revealed(), QStringList{QFileInfo(picture).absoluteFilePath()});

    QSignalSpy flashes(&window.controller().windowFlash(), &WindowFlash::flashRequested);
    cell->insertButton()->click();
    EXPECT_FALSE(window.controller().isMediaBrowsing());
    EXPECT_EQ(window.controller().editor().text(), QStringLiteral("+ milk\n@ media/sunset.png\n+ bread\n"));
    EXPECT_EQ(window.splitPane().leftPane(), editorPane);
    EXPECT_FALSE(browser->isVisibleTo(&window));
    // The preview goes with the browsing; the note is drawn again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    EXPECT_TRUE(pane->scrollArea()->isVisibleTo(&window));
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_EQ(flashes.first().first().value<RgbaColor>(), window.controller().windowFlash().successColor());
}

// The window opacity setting makes the whole window translucent; the media
// browser, like the note browser, paints its background opaque so that the
// opacity is not taken twice.
TEST_F(MainWindowTest, MediaBrowserLeavesTheOpacityToTheWindow)
{
    test::ScopedEnvironment data("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    settings->setNumber(QStringLiteral("windowOpacity"), 0.6);
    MainWindow window(services(), 1);
    window.resize(900, 700);
    showAndLoad(window);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.6);
    window.controller().openMediaBrowser();
    auto *browser = window.findChild<MediaBrowserView *>();
    ASSERT_TRUE(browser);
    const QColor background = Theme::named(QStringLiteral("system-dark")).color(Theme::editorBackground);
    const QImage drawn = browser->grab().toImage();
    const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_EQ(middle.rgb(), background.rgb());
}

// The settings, like the panes, leave the opacity to the window: the top
// margin, the sidebar and the column are all the one opaque page.
TEST_F(MainWindowTest, SettingsLeaveTheOpacityToTheWindow)
{
    settings->setNumber(QStringLiteral("windowOpacity"), 0.5);
    MainWindow window(services(), 1);
    window.resize(1200, 700);
    showAndLoad(window);
    EXPECT_NEAR(window.windowOpacity(), 0.5, 0.01);
    window.controller().openSettings();
    InlineSettingsView &view = window.settingsView();
    ASSERT_TRUE(view.isVisible());
    const QColor page = Theme::named(QStringLiteral("system-dark")).color(Theme::editorBackground);
    const QImage drawn = view.grab().toImage();
    const struct {
        const char *where;
        QPoint at;
    } spots[] = {
        {"top margin", {view.width() / 2, InlineSettingsView::topMargin / 2}},
        {"sidebar", {SettingsPanel::sidebarWidth / 2, view.height() - 120}},
        {"beside the column", {view.width() - 40, view.height() / 2}},
        {"left of the column", {SettingsPanel::sidebarWidth + 20, view.height() / 2}},
    };
    for (const auto &spot : spots) {
        const QColor colour = drawn.pixelColor(spot.at);
        EXPECT_EQ(colour.alpha(), 255) << spot.where;
        EXPECT_EQ(colour.rgb(), page.rgb()) << spot.where << ": " << colour.name().toStdString();
    }
}

// A new window opens at the smallest size that shows both panes.
TEST_F(MainWindowTest, ANewWindowOpensAtItsDefaultSize)
{
    MainWindow window(services(), 1);
    showAndLoad(window);
    EXPECT_EQ(window.size(), QSize(600, 400));
    EXPECT_EQ(window.minimumSize(), QSize(600, 400));
}

// The note browser asks the desktop's motion setting at each animation, so
// the window's setting reaches it however it changes after the window was
// made.
TEST_F(MainWindowTest, NoteBrowserFollowsTheDesktopsReducedMotion)
{
    for (int i = 0; i < 30; ++i) {
        Note note(QStringLiteral("Note %1").arg(i));
        database->saveNote(note);
    }
    SwitchableMotion motion;
    MainWindowServices withMotion = services();
    withMotion.motion = &motion;
    MainWindow window(withMotion, 1);
    window.resize(900, 700);
    showAndLoad(window);
    window.controller().openBrowser();
    auto *browser = window.findChild<NoteBrowserView *>();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(browser->isVisible());
    QCoreApplication::processEvents();
    const QList<qint64> shown = browser->rows().displayedNoteIds();
    ASSERT_GT(shown.size(), 2);
    QScrollBar *bar = browser->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    for (const bool reduce : {false, true, false}) {
        SCOPED_TRACE(reduce);
        motion.reduce = reduce;
        // From the first note to the last and back: each move scrolls.
        browser->setHighlightedNoteId(shown.first());
        browser->scrollAnimation().setValue(browser->scrollAnimation().target());
        browser->setHighlightedNoteId(shown.last());
        EXPECT_EQ(browser->scrollAnimation().isRunning(), !reduce);
        browser->scrollAnimation().setValue(browser->scrollAnimation().target());
        EXPECT_GT(bar->value(), 0);
        browser->toggleSearch();
        EXPECT_EQ(browser->rowFade().isRunning(), !reduce);
        browser->rowFade().setValue(0);
        browser->toggleSearch();
        browser->rowFade().setValue(0);
    }
}

// A theme switched while the window runs reaches every view at once, in
// the colours a window opened in that theme shows: the note browser's list
// (once left white, with near-white titles, after a light-to-dark switch),
// the editor and the rendered pane.
TEST_F(MainWindowTest, ASwitchedThemeRepaintsEveryViewAtOnce)
{
    const struct {
        const char *from;
        const char *to;
    } cases[] = {{"system-light", "system-dark"}, {"system-dark", "system-light"}, {"paper", "dracula"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        themes->setSelectedThemeId(QString::fromUtf8(c.from));
        MainWindow window(services(), 1);
        window.resize(900, 600);
        showAndLoad(window);
        window.controller().openBrowser();
        auto *browser = window.findChild<NoteBrowserView *>();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(browser->isVisible());
        QCoreApplication::processEvents();

        themes->setSelectedThemeId(QString::fromUtf8(c.to));
        QCoreApplication::processEvents();
        const Theme &theme = Theme::named(QString::fromUtf8(c.to));
        const QColor background = theme.color(Theme::editorBackground);
        const QImage list = browser->list()->grab().toImage();
        EXPECT_EQ(list.pixelColor(2, 2).rgb(), background.rgb());
        EXPECT_EQ(list.pixelColor(list.width() - 3, list.height() / 2).rgb(), background.rgb());
        const QRect row = browser->list()->visualRect(browser->rows().index(browser->rows().rowOfNote(noteId)));
        ASSERT_TRUE(row.isValid());
        EXPECT_GE(test::strongestContrast(list, row, background), 4.5);

        window.controller().closeBrowser();
        QCoreApplication::processEvents();
        auto *rendered = window.findChild<RenderedPaneView *>();
        ASSERT_TRUE(rendered);
        const QImage pane = rendered->grab().toImage();
        EXPECT_EQ(pane.pixelColor(pane.width() - 3, pane.height() / 2).rgb(),
                  theme.color(Theme::renderedBackground).rgb());
        const QImage editor = window.splitPane().leftPane()->grab().toImage();
        EXPECT_EQ(editor.pixelColor(editor.width() - 12, editor.height() / 2).rgb(), background.rgb());

        // The media browser, opened in the one theme and shown in the other:
        // its grouping chips are drawn in the new theme's secondary colour.
        themes->setSelectedThemeId(QString::fromUtf8(c.from));
        window.controller().openMediaBrowser();
        QCoreApplication::processEvents();
        auto *media = window.findChild<MediaBrowserView *>();
        ASSERT_TRUE(media);
        ASSERT_TRUE(media->isVisible());
        themes->setSelectedThemeId(QString::fromUtf8(c.to));
        QCoreApplication::processEvents();
        QPushButton *chip = media->orphanedChip();
        ASSERT_FALSE(chip->isChecked());
        EXPECT_EQ(chip->palette().color(QPalette::ButtonText).rgba(), theme.color(Theme::secondary).rgba());
        window.controller().closeMediaBrowser();
    }
}

} // namespace

