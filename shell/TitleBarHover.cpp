/*
 * Turns polled pointer positions into one hover flag: a position in the corner arms a single-shot
 * timer whose timeout sets the flag, and any other position stops the timer and clears the flag.
 */
#include "TitleBarHover.h"

#include <cmath>

namespace tessaly {

TitleBarHover::TitleBarHover(double revealDelaySeconds, QObject *parent)
    : QObject(parent)
{
    m_revealTimer.setSingleShot(true);
    m_revealTimer.setInterval(int(std::lround(revealDelaySeconds * 1000)));
    connect(&m_revealTimer, &QTimer::timeout, this, [this] { setHovering(true); });
}

bool TitleBarHover::inZone(const QPointF &p)
{
    return p.x() >= 0 && p.y() >= 0 && p.x() < zoneWidth && p.y() < zoneHeight;
}

void TitleBarHover::pointerMoved(const QPointF &posInWindow, bool windowActive)
{
    if (windowActive && inZone(posInWindow)) {
        // Without the isActive() test each 0.1 s poll would restart the 0.3 s wait, and it would
        // never end.
        if (!m_hovering && !m_revealTimer.isActive())
            m_revealTimer.start();
        return;
    }
    m_revealTimer.stop();
    setHovering(false);
}

void TitleBarHover::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    Q_EMIT hoveringChanged(m_hovering);
}

} // namespace tessaly

#include "moc_TitleBarHover.cpp"
