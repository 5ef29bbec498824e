#pragma once

#include "chrome/TrafficLightButton.h"

#include <QColor>
#include <QWidget>

#include <array>

class QGraphicsOpacityEffect;

namespace tessaly {

class AnimatedValue;
class DesktopMotion;
class Theme;

// The window buttons of a frameless window: close, minimize and zoom as
// three circles in a capsule of bar material, shown while the pointer rests
// in the window's top-left corner (the window decides when, and places the
// overlay 8 pixels from the left and 4 from the top). All three symbols
// appear together while the pointer is over the row. Each button acts on the
// overlay's own window.
//
// While hidden the overlay lets every click through to what lies beneath, so
// no invisible button can be pressed. Showing and hiding fade over 150 ms,
// or happen at once when the desktop asks for reduced motion.
class TitleBarOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 150;

    // Starts hidden. `motion` may be null (then changes always animate).
    explicit TitleBarOverlay(const DesktopMotion *motion = nullptr, QWidget *parent = nullptr);

    void setTheme(const Theme &theme);

    // The visibility last asked for, whatever the fade has reached.
    bool isRevealed() const { return m_revealed; }
    void setVisibleAnimated(bool visible);
    // The current opacity of the whole overlay, 0 to 1.
    double opacity() const;

    // The pointer is over the row of buttons: the symbols are shown.
    bool isGroupHovered() const { return m_groupHovered; }
    TrafficLightButton *button(TrafficLightButton::Symbol symbol) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setGroupHovered(bool hovered);
    void applyOpacity(double opacity);
    void act(TrafficLightButton::Symbol symbol);

    const DesktopMotion *m_motion;
    QWidget *m_row;
    std::array<TrafficLightButton *, 3> m_buttons{};
    QGraphicsOpacityEffect *m_effect;
    AnimatedValue *m_opacity;
    QColor m_fill;
    bool m_revealed = false;
    bool m_groupHovered = false;
};

} // namespace tessaly
