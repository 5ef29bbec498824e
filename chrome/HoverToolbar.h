#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QPropertyAnimation;
class QTimer;
class QWidget;

namespace tessaly {

// The toolbar a pane shows over its bottom edge while the pointer rests
// there: it appears once the pointer has stayed in the bottom
// hoverZoneHeight pixels of the pane (y > height - 50, strictly) or over the
// toolbar itself for the hover delay, and goes as soon as it is in neither,
// fading over fadeDuration (at once under reduce motion). Leaving before
// the delay cancels the wait, so nothing shows.
//
// The pointer is followed through an application event filter, since the
// pane's children take its mouse moves. The pane lays the toolbar out; the
// controller asks it to just before the toolbar shows.
class HoverToolbar : public QObject {
    Q_OBJECT
public:
    static constexpr int hoverZoneHeight = 50;
    static constexpr std::chrono::milliseconds hoverDelay{300};
    static constexpr std::chrono::milliseconds fadeDuration{150};

    // The toolbar is a child of the pane (an overlay); both outlive the
    // controller, which the pane owns.
    HoverToolbar(QWidget *pane, QWidget *toolbar, std::function<void()> layoutOverlays);

    bool isShown() const { return m_shown; }
    bool isInHoverZone() const { return m_inHoverZone; }
    bool isToolbarHovered() const { return m_toolbarHovered; }

    // Shows or hides the toolbar now, fading when asked and motion is on.
    void setShown(bool shown, bool animated);
    void setReduceMotion(std::function<bool()> reduceMotion) { m_reduceMotion = std::move(reduceMotion); }
    // For tests and tools: a shorter wait.
    void setHoverDelay(std::chrono::milliseconds delay) { m_hoverDelay = delay; }

Q_SIGNALS:
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setInHoverZone(bool inZone);
    void setToolbarHovered(bool hovered);
    void updateVisibility();

    QWidget *m_pane;
    QWidget *m_toolbar;
    std::function<void()> m_layoutOverlays;
    std::function<bool()> m_reduceMotion;
    QPropertyAnimation *m_fade;
    bool m_shown = false;
    bool m_inHoverZone = false;
    bool m_toolbarHovered = false;
    // The pending (or finished) wait before the toolbar shows; cleared when
    // the pointer leaves both the zone and the toolbar.
    QPointer<QTimer> m_hoverTask;
    std::chrono::milliseconds m_hoverDelay = hoverDelay;
};

} // namespace tessaly
