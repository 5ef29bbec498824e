#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tessaly {

// The tile of a capture type: as wide as its row gives it, exactly 52 pixels
// high, a rounded rectangle (radius 8) filled with its colour at 25 % while
// active and 10 % otherwise, inside a 1-pixel border of the colour at full
// strength while active and 30 % otherwise. Its text is drawn centred in the
// primary foreground; richer content goes in child widgets that let clicks
// through.
class CaptureTypeButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tileHeight = 52;
    static constexpr qreal cornerRadius = 8;

    explicit CaptureTypeButton(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The fill's and the border's opacity in a state.
    static double fillOpacity(bool active);
    static double borderOpacity(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_active = false;
};

} // namespace tessaly
