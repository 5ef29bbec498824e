#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;
class QWidget;

namespace tessaly {

// The toolbar a pane lays over its bottom edge and shows only while the
// pointer is near: it appears once the pointer has stayed in the bottom
// zoneHeight pixels of the host (y > height - 50, strictly) or over the
// toolbar itself for hoverDelay, and goes as soon as it is in neither,
// fading over fadeDuration (at once while reduceMotion says so). Leaving
// before the delay is over cancels the wait; coming back starts it anew.
//
// showInitially() shows the toolbar at once and hides it initialDuration
// later unless the pointer is then in the zone or over the toolbar.
//
// The pointer is followed through an application event filter, since the
// host's children take its mouse moves. The host lays the toolbar out; it
// hears aboutToShow() just before the toolbar becomes visible. Main thread
// only; the toolbar must be a child of the host.
class HoverToolbar : public QObject {
    Q_OBJECT
public:
    static constexpr int zoneHeight = 50;
    static constexpr std::chrono::milliseconds hoverDelay{300};
    static constexpr std::chrono::milliseconds initialDuration{1500};
    static constexpr std::chrono::milliseconds fadeDuration{150};

    HoverToolbar(QWidget &host, QWidget &toolbar);

    bool isShown() const { return m_shown; }
    bool isInHoverZone() const { return m_inZone; }
    bool isToolbarHovered() const { return m_toolbarHovered; }

    void setReduceMotion(std::function<bool()> reduceMotion) { m_reduceMotion = std::move(reduceMotion); }
    // While suppressed the toolbar stays hidden, something else holding its
    // place, but still follows the pointer: lifting the suppression shows
    // it exactly when the pointer would have.
    void setSuppressed(bool suppressed);
    void showInitially();

    // For tests and tools: shorter waits.
    void setHoverDelay(std::chrono::milliseconds delay) { m_hoverDelay = delay; }
    void setInitialDuration(std::chrono::milliseconds duration) { m_initialDuration = duration; }

Q_SIGNALS:
    void aboutToShow();
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setInHoverZone(bool inZone);
    void setToolbarHovered(bool hovered);
    void updateVisibility();
    void setShown(bool shown, bool animated);

    QWidget &m_host;
    QWidget &m_toolbar;
    QPropertyAnimation *m_fade;
    std::function<bool()> m_reduceMotion;
    bool m_shown = false;
    bool m_suppressed = false;
    bool m_inZone = false;
    bool m_toolbarHovered = false;
    // The pending (or finished) wait before the toolbar shows; cleared when
    // the pointer leaves both the zone and the toolbar.
    QPointer<QTimer> m_hoverTask;
    std::chrono::milliseconds m_hoverDelay = hoverDelay;
    std::chrono::milliseconds m_initialDuration = initialDuration;
};

} // namespace tessaly
