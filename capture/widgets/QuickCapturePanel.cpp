/*
 * Wraps the capture popover in a translucent window that sizes itself, keeps itself on the screen
 * and takes drops. The height is checked on every settings change and again before each showing,
 * because the placement is worked out from the current size. Drags are accepted unseen, and
 * performPanelDrop() decides at the drop whether the content can be used.
 */
#include "QuickCapturePanel.h"

#include "CaptureInputZone.h"
#include "CapturePopover.h"

#include "capture/CaptureLayout.h"
#include "capture/PanelDrop.h"
#include "platform/Settings.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace tessaly {

QuickCapturePanel::QuickCapturePanel(QuickCaptureService &service, Settings &settings, const Theme &theme,
                                     QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_service(service)
    , m_settings(settings)
    , m_theme(&theme)
    , m_popover(new CapturePopover(service, settings, theme, this))
{
    setWindowTitle(title);
    // Lets the desktop show through outside the rounded corners; paintEvent() draws the only
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_popover);
    // Recorded together with the size it belongs to, so the first updateHeight() acts only on a
    // real change.
    m_lastActiveCount = activeCaptureTypeCount(m_settings);
    setFixedSize(CapturePopover::panelWidth, int(computePanelHeight(m_settings)));
    connect(&m_settings, &Settings::changed, this, &QuickCapturePanel::updateHeight);
}

void QuickCapturePanel::updateHeight()
{
    const int count = activeCaptureTypeCount(m_settings);
    // The signal comes for other settings too, so an unchanged count ends here without computing a
    // height.
    if (count == m_lastActiveCount)
        return;
    m_lastActiveCount = count;
    const double height = computePanelHeight(m_settings);
    if (std::abs(height - this->height()) <= 1)
        return;
    const QPoint topLeft = pos();
    setFixedSize(width(), int(height));
    move(topLeft);
}

// On a screen spanning 0 to 1919, a 280-pixel panel centred at 1900 would start at 1760 and is
// moved back to 1919 + 1 - 280 = 1640. The 1 is there because QRect::right() is the last pixel
// inside. The outer max wins when the panel is larger than the area, keeping its top left corner
// visible. An invalid area leaves the position as asked.
QRect QuickCapturePanel::placement(const QPoint &anchor, bool centred, const QSize &size, const QRect &available)
{
    QRect frame(QPoint(centred ? anchor.x() - size.width() / 2 : anchor.x(), anchor.y()), size);
    if (available.isValid()) {
        frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - size.width())));
        frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - size.height())));
    }
    return frame;
}

void QuickCapturePanel::showAt(const QPoint &anchor, bool centred)
{
    // Must come before the move, which uses size().
    updateHeight();
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    // An anchor on no screen falls back to the primary one; with no screen at all the empty
    // rectangle turns the clamping off.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(placement(anchor, centred, size(), screen ? screen->availableGeometry() : QRect()).topLeft());
    show();
    raise();
    activateWindow();
    // Comes after the window is shown and activated, so that the cursor can land in the field.
    // There is no zone without a target note.
    if (CaptureInputZone *zone = m_popover->inputZone())
        zone->focusInput();
    Q_EMIT shown();
}

void QuickCapturePanel::setTheme(const Theme &theme)
{
    m_theme = &theme;
    m_popover->setTheme(theme);
    update();
}

void QuickCapturePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, TextStyles::withOpacity(m_theme->color(Theme::editorBackground), backgroundOpacity));
}

void QuickCapturePanel::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void QuickCapturePanel::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void QuickCapturePanel::dropEvent(QDropEvent *event)
{
    if (performPanelDrop(*event->mimeData(), m_service))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace tessaly

#include "moc_QuickCapturePanel.cpp"
