#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>

namespace tessaly {

// When a main window shows its title-bar buttons: once the pointer has rested
// for the reveal delay in the window's top-left corner, a band zoneHeight
// high and zoneWidth wide, while the window is the active one. Leaving the
// corner, or the window losing activation, hides them at once and cancels a
// reveal still waiting. At most one reveal waits at a time, and it is not
// restarted by further moves inside the corner.
//
// The window polls the pointer every pollInterval (the pointer does not
// send moves over the title bar of a frameless window) and feeds each
// position here, in window coordinates with y growing downwards.
//
// Main thread only.
class TitleBarHover : public QObject {
    Q_OBJECT
public:
    static constexpr double zoneHeight = 38;
    static constexpr double zoneWidth = 100;
    static constexpr double revealDelay = 0.3;
    static constexpr double pollInterval = 0.1;

    explicit TitleBarHover(double revealDelaySeconds = revealDelay, QObject *parent = nullptr);

    // Inside the window, above zoneHeight and left of zoneWidth; the two
    // limits themselves are outside.
    static bool inZone(const QPointF &posInWindow);

    bool isHovering() const { return m_hovering; }
    bool isRevealPending() const { return m_revealTimer.isActive(); }

    void pointerMoved(const QPointF &posInWindow, bool windowActive);

Q_SIGNALS:
    void hoveringChanged(bool hovering);

private:
    void setHovering(bool hovering);

    QTimer m_revealTimer;
    bool m_hovering = false;
};

} // namespace tessaly
