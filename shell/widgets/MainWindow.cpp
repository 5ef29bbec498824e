#include "MainWindow.h"

#include "chrome/FlashOverlay.h"
#include "chrome/FramelessWindowFrame.h"
#include "chrome/TitleBarOverlay.h"
#include "chrome/WindowOpacity.h"
#include "documents/PreviewDocumentView.h"
#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/MarkupTextEditorCoordinator.h"
#include "platform/Logging.h"
#include "shell/MainWindowController.h"
#include "shell/TitleBarHover.h"
#include "shell/WindowFlash.h"
#include "vault/WindowContext.h"
#include "shell/widgets/SplitPaneView.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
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
    resize(900, 600);
    new FramelessWindowFrame(this);
    new WindowOpacity(this, services.settings);

    m_controller->context().setUpdater(services.updater);
    m_controller->setOpenNewWindow(services.openNewWindow);
    m_controller->setFlashColors([this] {
        const Theme &theme = m_services.themes.currentTheme();
        return MainWindowController::FlashColors{toRgba(theme.color(Theme::copyFlash)),
                                                 toRgba(theme.color(Theme::mathError))};
    });

    m_splitPane = new SplitPaneView(services.settings, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitPane);

    // Until the editor pane with its banner and toolbar arrives, the left
    // pane is the text view itself and the right one the note drawn from the
    // editor's items.
    m_editor = new MarkupTextEditor;
    m_editor->setAccessibleName(tr("Note text"));
    m_coordinator = std::make_unique<MarkupTextEditorCoordinator>(m_controller->editor(), *m_editor,
                                                                  m_controller->context());
    m_splitPane->setLeftPane(m_editor);
    m_preview = new PreviewDocumentView(QString(), {});
    m_preview->setAccessibleName(tr("Rendered note"));
    m_splitPane->setRenderedPane(m_preview);
    connect(&m_controller->editor(), &EditorViewModel::lastProcessedItemsChanged, this,
            &MainWindow::showProcessedItems);
    connect(&m_controller->editor(), &EditorViewModel::noteTitleChanged, this, &MainWindow::showProcessedItems);

    m_titleBar = new TitleBarOverlay(services.motion, this);
    m_titleBar->move(titleBarPosition);
    m_titleBar->raise();
    connect(m_controller.get(), &MainWindowController::isTitleBarHoveringChanged, m_titleBar,
            &TitleBarOverlay::setVisibleAnimated);
    m_pointerPoll.setInterval(int(std::lround(TitleBarHover::pollInterval * 1000)));
    connect(&m_pointerPoll, &QTimer::timeout, this, &MainWindow::pollPointer);

    connect(&m_controller->windowFlash(), &WindowFlash::flashRequested, this,
            [this](const RgbaColor &color) { FlashOverlay::flash(this, TextStyles::toQColor(color)); });
    connect(m_controller.get(), &MainWindowController::windowTitleChanged, this, &QWidget::setWindowTitle);

    connect(&services.themes, &ThemeManager::currentThemeChanged, this, &MainWindow::applyTheme);
    applyTheme();

    // Quitting does not close the windows: write what they hold first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::finish);
}

MainWindow::~MainWindow()
{
    finish();
    // The coordinator first: it talks to the editor and to the model.
    m_coordinator.reset();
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
    m_pointerPoll.start();
    if (m_controller->hasLoaded())
        return;
    // Load once the window is on screen, so that it shows at once and the
    // note follows in the next turn.
    QTimer::singleShot(0, this, [this] {
        if (m_finished || m_controller->hasLoaded())
            return;
        m_controller->load();
        Q_EMIT firstNoteShown();
        // The frame that shows the note ends the start-up.
        m_firstPaintPending = true;
        update();
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    finish();
    event->accept();
}

bool MainWindow::event(QEvent *event)
{
    // Each frame of the window is painted while it handles the update
    // request: the panes cover the window, so its own paintEvent rarely runs.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::UpdateRequest && std::exchange(m_firstPaintPending, false))
        qCInfo(log::startup, "First paint");
    return handled;
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_services.themes.currentTheme().color(Theme::windowBackground));
}

void MainWindow::applyTheme()
{
    const Theme &theme = m_services.themes.currentTheme();
    m_splitPane->setTheme(theme);
    m_editor->setTheme(theme);
    m_titleBar->setTheme(theme);
    QPalette palette = m_preview->palette();
    palette.setColor(QPalette::Window, theme.color(Theme::renderedBackground));
    palette.setColor(QPalette::Base, theme.color(Theme::renderedBackground));
    palette.setColor(QPalette::WindowText, theme.color(Theme::editorText));
    m_preview->setPalette(palette);
    update();
}

void MainWindow::pollPointer()
{
    m_controller->pointerMoved(mapFromGlobal(QCursor::pos()), isActiveWindow());
}

void MainWindow::showProcessedItems()
{
    const EditorViewModel &editor = m_controller->editor();
    m_preview->setDocument(editor.noteTitle(), editor.lastProcessedItems());
}

} // namespace tessaly
