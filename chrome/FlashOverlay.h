#pragma once

#include <QColor>
#include <QWidget>

namespace tessaly {

class AnimatedValue;

// The brief coloured flash over a whole window after an action succeeded or
// failed: a faint wash (6 %) of the colour inside a 1-pixel frame of it
// (30 %), with corners of radius 4, at full strength for 80 ms and then
// fading out over 300 ms.
//
// A window has at most one: flash() finds it again by its object name and
// only creates it the first time. It lies above the window's content, never
// takes a click, and takes the window's size only at each flash (a window
// resized after a flash keeps the old frame until the next one). A flash
// that comes while another shows re-colours the overlay and shows it at
// full strength at once; each flash's own fade still starts 80 ms after
// it, so the last flash ends 380 ms after it was asked for.
class FlashOverlay : public QWidget {
    Q_OBJECT
public:
    static inline const QString objectNameInWindow = QStringLiteral("com.tessaly.windowFlash");
    static constexpr int holdMs = 80;
    static constexpr int fadeMs = 300;
    static constexpr double fillAlpha = 0.06;
    static constexpr double borderAlpha = 0.3;
    static constexpr qreal cornerRadius = 4;

    // Flashes over `window` (a window or the widget holding its content).
    static void flash(QWidget *window, const QColor &color);
    // The window's overlay, none before its first flash.
    static FlashOverlay *find(const QWidget *window);

    QColor color() const { return m_color; }
    // 1 while the flash holds, falling to 0 as it fades.
    double strength() const;

private:
    explicit FlashOverlay(QWidget *window);
    void showFlash(const QColor &color);
    void startFade();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnimatedValue *m_strength;
    QColor m_color;
};

} // namespace tessaly
