#pragma once

#include <QColor>
#include <QScrollBar>

namespace tessaly {

// A thin scroll bar that draws only its knob: 6 pixels across, no groove,
// no arrows, the knob a rounded bar in one colour that travels the bar's
// whole length and spans its whole breadth, inset by 1 pixel. Dragging and
// paging work as on any scroll bar, over the same geometry. In a scroll
// area it lies over the content's edge, so the content keeps its width.
class ThinScroller : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int breadth = 6;
    static constexpr qreal knobInset = 1.0;
    static constexpr qreal knobRadius = 2.0;

    explicit ThinScroller(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    // Grey at 35 % until the owner gives it its theme's colour.
    static QColor defaultKnobColor();
    QColor knobColor() const { return m_knobColor; }
    void setKnobColor(const QColor &color);

    // The knob's rectangle as drawn, before the inset, widened to the bar's
    // full breadth. Empty when there is nothing to draw.
    QRect knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_knobColor = defaultKnobColor();
};

} // namespace tessaly
