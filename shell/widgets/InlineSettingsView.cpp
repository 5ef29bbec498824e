/*
 * Drives the bottom toolbar from two flags, one for the pointer being in the bottom zone and one
 * for it being on the toolbar. event() and eventFilter() set them and call
 * updateToolbarVisibility(), which starts the hover timer or hides the toolbar through
 * setToolbarShown(), where the signal is emitted. showEvent() resets this state and puts the
 * filter on the application; hideEvent() takes it off and stops both timers, so Escape is watched
 * only in between. Closing is asked of the controller; the view does not hide itself.
 */
#include "InlineSettingsView.h"

#include "chrome/PointingHandCursor.h"
#include "chrome/TextInput.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "shell/MainWindowController.h"
#include "themes/Theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tessaly {

InlineSettingsView::InlineSettingsView(MainWindowController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // Without tracking, mouse moves arrive only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("settingsPanelPlaceholder"));

    m_toolbar = new ToolbarPill(this);
    m_toolbar->setAttribute(Qt::WA_Hover);
    m_toolbar->installEventFilter(this);
    m_closeButton = new TintedCard(QSize(28, 24), m_toolbar);
    m_closeButton->setActive(true);
    m_closeButton->setDimForeground(false);
    const QIcon gear = QIcon::fromTheme(QStringLiteral("preferences-system"));
    if (gear.isNull())
        m_closeButton->setText(QStringLiteral("\u2699"));
    else
        m_closeButton->setIcon(gear);
    m_closeButton->setToolTip(tr("Close Settings"));
    m_closeButton->setAccessibleName(tr("Close Settings"));
    PointingHandCursor::apply(m_closeButton);
    m_toolbar->row()->addWidget(m_closeButton);
    m_toolbar->row()->addStretch();
    m_toolbar->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, &InlineSettingsView::closeSettings);

    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(hoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        m_revealedThisStay = true;
        setToolbarShown(true);
    });
    m_initialTimer.setSingleShot(true);
    m_initialTimer.setInterval(initialToolbarMs);
    // A pointer that has come to the toolbar in the meantime keeps it up; hiding is then left to
    // updateToolbarVisibility() when it leaves.
    connect(&m_initialTimer, &QTimer::timeout, this, [this] {
        if (!m_isInHoverZone && !m_isToolbarHovered)
            setToolbarShown(false);
    });
}

void InlineSettingsView::setPanel(QWidget *panel)
{
    if (panel == m_panel)
        return;
    // The view owns its panel: the old one is destroyed here, which is why the same pointer
    // returns early above. The new one must not be null, and setParent() hides it, hence the
    // show().
    delete m_panel;
    m_panel = panel;
    m_panel->setParent(this);
    m_panel->setGeometry(0, topMargin, width(), height() - topMargin);
    m_panel->show();
    m_toolbar->raise();
}

void InlineSettingsView::setTheme(const Theme &theme)
{
    m_background = theme.color(Theme::editorBackground);
    m_toolbar->setTheme(theme);
    // The close button's symbol in the desktop's accent colour.
    QPalette palette = m_closeButton->palette();
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    palette.setColor(QPalette::ButtonText, accent);
    palette.setColor(QPalette::WindowText, accent);
    m_closeButton->setPalette(palette);
    update();
}

void InlineSettingsView::setDelays(int hoverDelay, int initialToolbar)
{
    m_hoverTimer.setInterval(hoverDelay);
    m_initialTimer.setInterval(initialToolbar);
}

void InlineSettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = m_background.isValid() ? m_background : palette().color(QPalette::Base);
    background.setAlpha(255);
    painter.fillRect(rect(), background);
}

void InlineSettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a view 30 pixels high the margin leaves -14, which is raised to 0.
    m_panel->setGeometry(0, topMargin, width(), qMax(0, height() - topMargin));
    layoutToolbar();
}

void InlineSettingsView::layoutToolbar()
{
    const QSize hint = m_toolbar->sizeHint();
    // For a view of 800 by 600 and a hint 30 high this gives x 12, y 562 and width 776: 12 pixels
    // free at each side and 8 below.
    m_toolbar->setGeometry(12, height() - 8 - hint.height(), qMax(0, width() - 24), hint.height());
    m_toolbar->raise();
}

void InlineSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Everything starts afresh each time the settings are shown.
    m_isInHoverZone = false;
    m_isToolbarHovered = false;
    m_revealedThisStay = false;
    m_hoverTimer.stop();
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    // The controller's flag works once: it is cleared as it is used, so the next show starts
    // without the toolbar unless it has been set again.
    if (m_controller.settingsToolbarVisible()) {
        m_controller.setSettingsToolbarVisible(false);
        setToolbarShown(true);
        m_initialTimer.start();
    } else {
        setToolbarShown(false);
    }
    layoutToolbar();
}

void InlineSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    m_hoverTimer.stop();
    m_initialTimer.stop();
}

bool InlineSettingsView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        pointerAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverMove:
        pointerAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        // Leaving brings no last position, so pointerAt() could not notice it. The flag test makes
        // the second of Leave and HoverLeave do nothing.
        if (m_isInHoverZone) {
            m_isInHoverZone = false;
            updateToolbarVisibility();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void InlineSettingsView::pointerAt(const QPoint &pos)
{
    // At height 600 the zone starts at y 551; 550 is still outside.
    const bool inZone = pos.y() > height() - hoverZoneHeight;
    if (inZone == m_isInHoverZone)
        return;
    m_isInHoverZone = inZone;
    updateToolbarVisibility();
}

void InlineSettingsView::updateToolbarVisibility()
{
    if (m_isInHoverZone || m_isToolbarHovered) {
        // A running wait is left alone, since start() would begin its 300 ms anew.
        if (!m_showToolbar && !m_hoverTimer.isActive() && !m_revealedThisStay)
            m_hoverTimer.start();
        return;
    }
    // Also ends a wait that is not yet over, so a pointer passing through quickly reveals nothing.
    m_hoverTimer.stop();
    m_revealedThisStay = false;
    setToolbarShown(false);
}

void InlineSettingsView::setToolbarShown(bool shown)
{
    if (shown == m_showToolbar)
        return;
    m_showToolbar = shown;
    m_toolbar->setVisible(shown);
    if (shown)
        layoutToolbar();
    Q_EMIT toolbarShownChanged(shown);
}

void InlineSettingsView::closeSettings() { m_controller.setShowingSettings(false); }

bool InlineSettingsView::handleEscape()
{
    // Qt's own dialogs (file, print) keep their Escape.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    if (QApplication::activeWindow() != window())
        return false;
    QWidget *focus = QApplication::focusWidget();
    // The first Escape takes the focus from the input; a second one then finds none focused and
    // closes the settings.
    if (isTextInput(focus) && focus != window()) {
        focus->clearFocus();
        return true;
    }
    closeSettings();
    return true;
}

bool InlineSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // While the view is shown, toolbar events come twice, through this filter on the toolbar and
    // on the application; setting the flag again changes nothing.
    if (watched == m_toolbar) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            m_isToolbarHovered = true;
            updateToolbarVisibility();
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            m_isToolbarHovered = false;
            updateToolbarVisibility();
        }
        return false;
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        // Each Escape reaches the filter as an override and, unless taken
        // there, as a key press; act on the press only.
        auto *widget = qobject_cast<QWidget *>(watched);
        // Keys first reach the QWindow, which is no widget, and pass here; they are handled when
        // sent on to a widget of this window.
        if (!widget || widget->window() != window())
            return false;
        // A control that is taking every key (a shortcut field recording)
        // gets Escape as well.
        if (const QWidget *focus = QApplication::focusWidget(); focus && focus->property("capturesKeys").toBool())
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
                return false;
            // Accepting the override keeps a shortcut on Escape from firing and makes the key come
            // back as a press, which handleEscape() then answers.
            event->accept();
            return true;
        }
        return handleEscape();
    }
    return false;
}

} // namespace tessaly

#include "moc_InlineSettingsView.cpp"
