/*
 * Lays a colour over a window, holds it and fades it away. flash() finds or creates the overlay
 * and showFlash() shows it at full strength; a timer then calls startFade(), and the animated
 * strength drives both the repaints and the final hide. The overlay is hidden, not deleted, so the
 * next flash reuses it.
 */
#include "FlashOverlay.h"

#include "chrome/AnimatedValue.h"

#include <QPainter>
#include <QTimer>

namespace tessaly {

FlashOverlay::FlashOverlay(QWidget *window) : QWidget(window), m_strength(new AnimatedValue(0.0, this))
{
    setObjectName(objectNameInWindow);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(m_strength, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_strength, &AnimatedValue::settled, this, [this] {
        // Faded out: nothing left to draw until the next flash.
        if (m_strength->value() <= 0.0)
            hide();
    });
}

FlashOverlay *FlashOverlay::find(const QWidget *window)
{
    // Direct children only: a nested widget that was flashed itself has its own overlay, which
    // must not be taken for this one's.
    return window->findChild<FlashOverlay *>(objectNameInWindow, Qt::FindDirectChildrenOnly);
}

void FlashOverlay::flash(QWidget *window, const QColor &color)
{
    if (!window)
        return;
    FlashOverlay *overlay = find(window);
    if (!overlay)
        overlay = new FlashOverlay(window);
    overlay->showFlash(color);
}

double FlashOverlay::strength() const
{
    return m_strength->value();
}

void FlashOverlay::showFlash(const QColor &color)
{
    m_color = color;
    setGeometry(parentWidget()->rect());
    m_strength->setValue(1.0);
    QWidget::show();
    // Above whatever the window added since the last flash.
    raise();
    // A second flash during the hold changes the colour but not the strength, so the repaint
    // doesn't rely on valueChanged.
    update();
    QTimer::singleShot(holdMs, this, &FlashOverlay::startFade);
}

void FlashOverlay::startFade()
{
    // Timers of earlier flashes aren't cancelled: with flashes at 0 and 50 ms, fades start at 80
    // and 130, and the second begins again from full strength.
    m_strength->setValue(1.0);
    m_strength->animateTo(0.0, fadeMs, AnimatedValue::easeOut());
}

void FlashOverlay::paintEvent(QPaintEvent *)
{
    const double strength = m_strength->value();
    if (strength <= 0.0 || !m_color.isValid())
        return;
    QColor fill = m_color;
    fill.setAlphaF(float(fillAlpha));
    QColor border = m_color;
    border.setAlphaF(float(borderAlpha));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colours' own alpha: at a strength of 0.5 the fill is at 0.03 and the
    // frame at 0.15.
    painter.setOpacity(strength);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(fill);
    // The 1-pixel frame lies just inside the window's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

} // namespace tessaly

#include "moc_FlashOverlay.cpp"
