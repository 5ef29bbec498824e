#include "MainWindow.h"

#include "browser/widgets/NoteBrowserView.h"
#include "cheatsheet/widgets/CheatSheetView.h"
#include "chrome/FlashOverlay.h"
#include "chrome/FramelessWindowFrame.h"
#include "chrome/TitleBarOverlay.h"
#include "chrome/WindowOpacity.h"
#include "editor/EditorViewModel.h"
#include "editor/widgets/EditorPaneView.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/MarkupTextEditorCoordinator.h"
#include "keys/ShortcutStore.h"
#include "media/MediaBrowserViewModel.h"
#include "media/widgets/MediaBrowserView.h"
#include "media/widgets/MediaPreviewView.h"
#include "pane/RenderedPaneView.h"
#include "platform/ClipboardPasteboard.h"
#include "platform/DesktopMotion.h"
#include "platform/Logging.h"
#include "platform/ProcessUptime.h"
#include "platform/Settings.h"
#include "rendered/widgets/DesktopRichTextFonts.h"
#include "settings/widgets/SettingsPanel.h"
#include "shell/MainWindowController.h"
#include "shell/TitleBarHover.h"
#include "shell/WindowFlash.h"
#include "shell/widgets/DesktopWindowDialogs.h"
#include "shell/widgets/InlineSettingsView.h"
#include "shell/widgets/MainMenuBar.h"
#include "shell/widgets/NoticeBox.h"
#include "shell/widgets/SplitPaneView.h"
#include "themes/FontCatalog.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"
#include "vault/WindowContext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tessaly {

namespace {

RgbaColor toRgba(const QColor &color)
{
    return {color.red(), color.green(), color.blue(), color.alphaF()};
}

// Where the title-bar buttons sit: a little in from the top-left corner.
constexpr QPoint titleBarPosition{8, 4};
// The menu bar starts right of the title-bar buttons' hover zone.
constexpr int menuBarIndent = 100;

} // namespace

MainWindow::MainWindow(const MainWindowServices &services, int number, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_controller(std::make_unique<MainWindowController>(services.database, services.settings, services.capture,
                                                          services.urlActions))
{
    setObjectName(QStringLiteral("main-%1").arg(number));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_controller->windowTitle());
    resize(defaultSize);
    new FramelessWindowFrame(this);
    new WindowOpacity(this, services.settings);

    m_controller->context().setUpdater(services.updater);
    m_controller->setOpenNewWindow(services.openNewWindow);
    m_controller->setFlashColors([this] {
        const Theme &theme = m_services.themes.currentTheme();
        return MainWindowController::FlashColors{toRgba(theme.color(Theme::copyFlash)),
                                                 toRgba(theme.color(Theme::mathError))};
    });

    m_dialogs = std::make_unique<DesktopWindowDialogs>(this, [this]() -> const Theme & {
        return m_services.themes.currentTheme();
    });
    m_controller->setDialogs(m_dialogs.get());
    m_controller->setPasteboard(&ClipboardPasteboard::general(), desktopRichTextFonts());

    m_splitPane = new SplitPaneView(services.settings, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window's own menu bar has the top strip to itself, right of the
    // title-bar buttons' corner, and the panes start below it: lying over
    // them it hid their top rows (a banner's buttons, the browser's new-note
    // field). A desktop with a global menu takes it there instead.
    m_menuBar = new MainMenuBar(*m_controller, services.settings, ShortcutStore::shared(), services.updater, this);
    m_layout = layout;
    layout->addWidget(m_splitPane);
    // The settings take the panes' place while they are shown.
    m_settingsView = new InlineSettingsView(*m_controller, this);
    m_settingsView->hide();
    layout->addWidget(m_settingsView);
    connect(m_controller.get(), &MainWindowController::isShowingSettingsChanged, this, [this](bool showing) {
        // Every opening starts afresh, on the first tab.
        if (showing) {
            m_settingsView->setPanel(new SettingsPanel(SettingsServices{m_services.settings, m_services.themes,
                                                                        ShortcutStore::shared(), FontCatalog::shared(),
                                                                        &m_controller->rendered(),
                                                                        m_controller->context().updater()}));
        }
        // The focus goes with what is shown before the other side hides: a
        // hidden widget that keeps the focus still gets the keys, and the
        // hidden editor would take edits no one can see.
        if (showing) {
            m_settingsView->show();
            m_settingsView->setFocus(Qt::OtherFocusReason);
            m_splitPane->hide();
        } else {
            m_splitPane->show();
            focusLeftPane();
            m_settingsView->hide();
        }
    });

    // The editor pane on the left, the rendered pane on the right.
    m_editor = new MarkupTextEditor;
    m_editor->setAccessibleName(tr("Note text"));
    m_coordinator = std::make_unique<MarkupTextEditorCoordinator>(m_controller->editor(), *m_editor,
                                                                  m_controller->context());
    m_coordinator->followTheme(services.themes);
    m_editorPane = new EditorPaneView(m_controller->editor(), services.settings, *m_editor);
    m_editorPane->setDesktopMotion(services.motion);
    m_editorPane->setShowRenderedPane(m_controller->showRenderedPane());
    connect(m_editorPane, &EditorPaneView::toggleRenderedPaneRequested, m_splitPane,
            &SplitPaneView::toggleRenderedPaneAnimated);
    connect(m_editorPane, &EditorPaneView::createNoteRequested, m_controller.get(),
            &MainWindowController::createNoteNow);
    connect(m_editorPane, &EditorPaneView::browseNotesRequested, m_controller.get(), [this] {
        m_toolbarOnTransition = true;
        m_controller->openBrowser();
    });
    connect(m_editorPane, &EditorPaneView::showSettingsRequested, m_controller.get(),
            &MainWindowController::openSettings);
    connect(m_editorPane, &EditorPaneView::toggleCheatSheetRequested, m_controller.get(),
            &MainWindowController::toggleCheatSheet);
    connect(m_controller.get(), &MainWindowController::paneSettingsChanged, m_editorPane,
            [this] { m_editorPane->setShowRenderedPane(m_controller->showRenderedPane()); });
    connect(m_controller.get(), &MainWindowController::isShowingCheatSheetChanged, m_editorPane,
            &EditorPaneView::setShowingCheatSheet);
    m_splitPane->setLeftPane(m_editorPane);
    m_rendered = new RenderedPaneView(m_controller->rendered(), m_controller->editor(), m_controller->context());
    m_rendered->setAccessibleName(tr("Rendered note"));
    m_rendered->setShowTextPane(m_controller->showTextPane());
    m_rendered->setTitleOverride(m_controller->titleOverride());
    connect(m_rendered, &RenderedPaneView::toggleTextPaneRequested, m_splitPane,
            &SplitPaneView::toggleTextPaneAnimated);
    connect(m_controller.get(), &MainWindowController::paneSettingsChanged, m_rendered,
            [this] { m_rendered->setShowTextPane(m_controller->showTextPane()); });
    connect(m_controller.get(), &MainWindowController::titleOverrideChanged, m_rendered,
            [this] { m_rendered->setTitleOverride(m_controller->titleOverride()); });
    m_splitPane->setRenderedPane(m_rendered);
    connect(m_controller.get(), &MainWindowController::isShowingCheatSheetChanged, this, &MainWindow::showCheatSheet);
    connect(&m_controller->context(), &WindowContext::prefixMappingChanged, this, [this] {
        if (m_cheatSheet)
            m_cheatSheet->setPrefixMapping(m_controller->context().prefixMapping());
    });
    wireNoteBrowser();
    wireMediaBrowser();

    m_titleBar = new TitleBarOverlay(services.motion, this);
    m_titleBar->move(titleBarPosition);
    m_titleBar->raise();
    connect(m_controller.get(), &MainWindowController::isTitleBarHoveringChanged, m_titleBar,
            &TitleBarOverlay::setVisibleAnimated);
    m_controller->setWindowActive(false); // until it is shown and active
    m_pointerPoll.setInterval(int(std::lround(TitleBarHover::pollInterval * 1000)));
    connect(&m_pointerPoll, &QTimer::timeout, this, &MainWindow::pollPointer);

    connect(&m_controller->windowFlash(), &WindowFlash::flashRequested, this,
            [this](const RgbaColor &color) { FlashOverlay::flash(this, TextStyles::toQColor(color)); });
    connect(m_controller.get(), &MainWindowController::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(m_controller.get(), &MainWindowController::noticeRaised, this,
            [this](const NextStartNotice::Notice &notice) { NoticeBox::show(this, notice); });

    connect(&services.themes, &ThemeManager::currentThemeChanged, this, &MainWindow::applyTheme);
    applyTheme();

    // Quitting does not close the windows: write what they hold first. A
    // desktop that logs out asks first (and may still cancel): write, keep
    // going.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::finish);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        if (!m_finished)
            m_controller->editor().flush();
    });
}

MainWindow::~MainWindow()
{
    finish();
    // The coordinator first: it talks to the editor and to the model. The
    // pane gives the text view back when it goes; the window owns it.
    m_coordinator.reset();
    delete m_editorPane;
    delete m_editor;
}

bool MainWindow::isMainWindow(const QObject *object)
{
    return object && object->isWidgetType() && object->objectName().contains(QLatin1String("main"));
}

void MainWindow::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_pointerPoll.stop();
    m_controller->closing();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown under the pointer: no Enter comes until it moves.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        m_pointerPoll.start();
    if (m_controller->hasLoaded())
        return;
    // Load once the window is on screen, so that it shows at once and the
    // note follows in the next turn. The vault's pass, which grows with the
    // number of notes, waits until that note has been painted (or, for a
    // window that is not painted, a moment).
    QTimer::singleShot(0, this, [this] {
        if (m_finished || m_controller->hasLoaded())
            return;
        m_controller->load(MainWindowController::VaultPass::deferred);
        // With no note stored yet, the vault's notes are the first to show.
        if (m_controller->isFirstNotePending())
            runVaultPass();
        else
            QTimer::singleShot(vaultPassFallbackMs, this, &MainWindow::runVaultPass);
        // The frame that shows the note ends the start-up.
        m_firstPaintPending = true;
        update();
    });
}

void MainWindow::runVaultPass()
{
    if (m_vaultPassDone)
        return;
    m_vaultPassDone = true;
    m_controller->runVaultPass();
    Q_EMIT firstNoteShown();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    finish();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeMenuBar();
    m_titleBar->raise();
}

void MainWindow::placeMenuBar()
{
    const int strip = m_menuBar->isNativeMenuBar() ? 0 : m_menuBar->sizeHint().height();
    if (strip > 0)
        m_menuBar->setGeometry(menuBarIndent, 0, qMax(0, width() - menuBarIndent), strip);
    m_menuBar->raise();
    if (m_layout->contentsMargins().top() != strip)
        m_layout->setContentsMargins(0, strip, 0, 0);
    m_splitPane->setHeightAbove(strip);
}

bool MainWindow::event(QEvent *event)
{
    // Each frame of the window is painted while it handles the update
    // request: the panes cover the window, so its own paintEvent rarely runs.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
        // Behind others or minimised, the window does nothing on its own.
        if (!m_finished)
            m_controller->setWindowActive(isVisible() && !isMinimized() && isActiveWindow());
        break;
    default:
        break;
    }
    // The pointer is polled for the title-bar corner only while it is over
    // the window: an idle window, or one the pointer left, wakes for nothing.
    if (event->type() == QEvent::Enter && !m_finished) {
        m_pointerPoll.start();
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        pollPointer(); // the corner is left: its buttons hide
        m_pointerPoll.stop();
    }
    if (event->type() == QEvent::UpdateRequest && std::exchange(m_firstPaintPending, false)) {
        qCInfo(log::startup, "First paint");
        if (const std::optional<double> uptime = ProcessUptime::milliseconds())
            qCInfo(log::startup, "Window shown %.0f ms after the process started", *uptime);
        QTimer::singleShot(0, this, &MainWindow::runVaultPass);
    }
    return handled;
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_services.themes.currentTheme().color(Theme::windowBackground));
}

void MainWindow::wireNoteBrowser()
{
    MainWindowController &controller = *m_controller;
    m_browser = new NoteBrowserView(controller.noteList(), m_services.themes.currentTheme());
    m_browser->hide();
    // Asked at each animation's start, so a change of the desktop's setting
    // holds from the next one on.
    m_browser->setReduceMotion([motion = m_services.motion] { return motion && motion->reduceMotion(); });
    connect(&controller, &MainWindowController::leftPaneChanged, this, &MainWindow::showLeftPane);
    // Picking or leaving in the browser hands its toolbar on to the editor
    // pane that takes its place, under the pointer.
    connect(m_browser, &NoteBrowserView::selectRequested, &controller, [this](qint64 id) {
        m_toolbarOnTransition = true;
        m_controller->selectNoteFromBrowser(id);
    });
    connect(m_browser, &NoteBrowserView::cancelRequested, &controller, [this] {
        m_toolbarOnTransition = true;
        m_controller->closeBrowser();
    });
    connect(m_browser, &NoteBrowserView::saveRequested, &controller.fileActions(), &NoteFileActions::saveNoteToFile);
    connect(m_browser, &NoteBrowserView::showSettingsRequested, &controller, &MainWindowController::openSettings);
    connect(m_browser, &NoteBrowserView::openFileRequested, &controller.fileActions(), &NoteFileActions::importFile);
    connect(m_browser, &NoteBrowserView::toggleRenderedPaneRequested, m_splitPane,
            &SplitPaneView::toggleRenderedPaneAnimated);
    m_browser->setShowRenderedPane(controller.showRenderedPane());
    connect(&controller, &MainWindowController::paneSettingsChanged, m_browser,
            [this] { m_browser->setShowRenderedPane(m_controller->showRenderedPane()); });
    connect(m_browser, &NoteBrowserView::flashRequested, &controller.windowFlash(), &WindowFlash::flash);
    // The highlight is the window's: the title shows the highlighted note.
    connect(m_browser, &NoteBrowserView::highlightedNoteIdChanged, &controller,
            &MainWindowController::setHighlightedNoteId);
    connect(&controller, &MainWindowController::highlightedNoteIdChanged, m_browser,
            [this] { m_browser->setHighlightedNoteId(m_controller->highlightedNoteId()); });
    connect(&controller, &MainWindowController::pendingRenameNoteIdChanged, m_browser, [this] {
        if (const std::optional<qint64> id = m_controller->pendingRenameNoteId()) {
            m_controller->setPendingRenameNoteId(std::nullopt);
            m_browser->requestRename(*id);
        }
    });
    connect(&controller, &MainWindowController::pendingDeleteNoteIdChanged, m_browser, [this] {
        if (const std::optional<qint64> id = m_controller->pendingDeleteNoteId()) {
            m_controller->setPendingDeleteNoteId(std::nullopt);
            m_browser->requestDelete(*id);
        }
    });
}

void MainWindow::showLeftPane()
{
    const MainWindowController::LeftPane which = m_controller->leftPane();
    QWidget *pane = m_editorPane;
    if (which == MainWindowController::LeftPane::noteBrowser)
        pane = m_browser;
    else if (which == MainWindowController::LeftPane::mediaBrowser)
        pane = m_mediaBrowser;
    if (m_splitPane->leftPane() == pane)
        return;
    m_splitPane->setLeftPane(pane);
    pane->show();
    // The keys go on into the editor, or into the browser that took its place.
    focusLeftPane();
    if (std::exchange(m_toolbarOnTransition, false)) {
        if (pane == m_browser)
            m_browser->showToolbarInitially();
        else if (pane == m_mediaBrowser)
            m_mediaBrowser->showToolbarInitially();
        else
            m_editorPane->showToolbarInitially();
    }
}

void MainWindow::focusLeftPane()
{
    QWidget *pane = m_splitPane->leftPane();
    if (pane == m_editorPane)
        m_editor->setFocus(Qt::OtherFocusReason);
    else if (pane)
        pane->setFocus(Qt::OtherFocusReason);
}

void MainWindow::wireMediaBrowser()
{
    MainWindowController &controller = *m_controller;
    m_mediaModel = std::make_unique<MediaBrowserViewModel>();
    controller.setMediaBrowserModel(m_mediaModel.get(),
                                    [this] { m_mediaModel->loadItems(&m_controller->context().database()); });
    m_mediaBrowser = new MediaBrowserView(*m_mediaModel, m_services.themes.currentTheme());
    m_mediaBrowser->setAccessibleName(tr("Media browser"));
    m_mediaBrowser->hide();
    // Leaving the browser hands its toolbar on to the pane that takes its
    // place, under the pointer.
    connect(m_mediaBrowser, &MediaBrowserView::insertRequested, &controller, [this](const QString &reference) {
        m_toolbarOnTransition = true;
        m_controller->insertMedia(reference);
    });
    connect(m_mediaBrowser, &MediaBrowserView::cancelRequested, &controller, [this] {
        m_toolbarOnTransition = true;
        m_controller->closeMediaBrowser();
    });
    connect(m_mediaBrowser, &MediaBrowserView::browseNotesRequested, &controller, &MainWindowController::swapToNotes);
    connect(m_mediaBrowser, &MediaBrowserView::showSettingsRequested, &controller, &MainWindowController::openSettings);
    connect(m_mediaBrowser, &MediaBrowserView::toggleRenderedPaneRequested, m_splitPane,
            &SplitPaneView::toggleRenderedPaneAnimated);
    connect(m_mediaBrowser, &MediaBrowserView::flashRequested, &controller.windowFlash(), &WindowFlash::flash);
    m_mediaBrowser->setShowRenderedPane(controller.showRenderedPane());
    connect(&controller, &MainWindowController::paneSettingsChanged, m_mediaBrowser,
            [this] { m_mediaBrowser->setShowRenderedPane(m_controller->showRenderedPane()); });
    connect(m_mediaModel.get(), &MediaBrowserViewModel::selectedItemIdChanged, this, &MainWindow::updateMediaPreview);
    connect(m_mediaModel.get(), &MediaBrowserViewModel::itemsChanged, this, &MainWindow::updateMediaPreview);
    connect(&controller, &MainWindowController::isMediaBrowsingChanged, this, &MainWindow::updateMediaPreview);
}

void MainWindow::updateMediaPreview()
{
    const bool browsing = m_controller->isMediaBrowsing();
    const std::optional<MediaFileItem> item = browsing ? m_mediaModel->selectedItem() : std::nullopt;
    if (item && m_mediaPreview && m_mediaPreview->item().id == item->id
        && m_mediaPreview->item().referencingNotes == item->referencingNotes)
        return;
    MediaPreviewView *old = m_mediaPreview;
    m_mediaPreview = item ? new MediaPreviewView(*item, m_services.themes.currentTheme()) : nullptr;
    m_rendered->setMediaPreview(m_mediaPreview, browsing);
    if (old)
        old->deleteLater();
}

void MainWindow::applyTheme()
{
    const Theme &theme = m_services.themes.currentTheme();
    m_browser->setTheme(theme);
    m_mediaBrowser->setTheme(theme);
    if (m_mediaPreview)
        m_mediaPreview->setTheme(theme);
    m_splitPane->setTheme(theme);
    m_titleBar->setTheme(theme);
    m_settingsView->setTheme(theme);
    // The style draws menu bars in its own colours; the theme's win.
    m_menuBar->setStyleSheet(QStringLiteral("QMenuBar { background: %1; color: %2; }")
                                 .arg(theme.color(Theme::windowBackground).name(QColor::HexArgb),
                                      theme.color(Theme::editorText).name(QColor::HexArgb)));
    // The style sheet can change the bar's height.
    placeMenuBar();
    m_rendered->setTheme(theme);
    if (m_cheatSheet)
        m_cheatSheet->setTheme(theme);
    m_editorPane->setTheme(theme);
    update();
}

void MainWindow::showCheatSheet(bool shown)
{
    if (shown && !m_cheatSheet) {
        WindowContext &context = m_controller->context();
        m_cheatSheet = new CheatSheetView(context.settings(), context.prefixMapping(), m_services.themes.currentTheme());
        m_rendered->setCheatSheet(m_cheatSheet, true);
    } else if (!shown && m_cheatSheet) {
        m_rendered->setCheatSheet(nullptr, false);
        delete std::exchange(m_cheatSheet, nullptr);
    }
}

void MainWindow::pollPointer()
{
    m_controller->pointerMoved(mapFromGlobal(QCursor::pos()), isActiveWindow());
}

} // namespace tessaly

#include "moc_MainWindow.cpp"
