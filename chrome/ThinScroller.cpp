/*
 * Draws a scroll bar as nothing but a rounded knob and keeps the mouse handling in step with the
 * picture. A private proxy style computes the knob, groove and paging areas from the slider
 * option. QScrollBar asks it when hit testing and dragging, and knobRect() asks it for painting,
 * so both work from the same numbers. paintEvent() then insets that rectangle and fills it with
 * the current colour.
 */
#include "ThinScroller.h"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionSlider>

namespace tessaly {

namespace {

// The scroll bar's geometry without arrow buttons, so that the knob travels
// the bar's whole length. Dragging and paging ask the same geometry.
class ThinScrollerStyle : public QProxyStyle {
public:
    static constexpr int minimumKnobLength = 20;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect all = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? all.height() : all.width();
        // Widened to 64 bits before subtracting, since the span between two ints can overflow an
        // int.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        // The knob takes the share of the bar that a page takes of the whole content: length 200,
        // range 300 and page step 100 give 100 * 200 / 400 = 50. With no range it fills the bar.
        int knobLength = range > 0 ? int(qint64(bar->pageStep) * length / (range + bar->pageStep)) : length;
        // The inner min keeps the lower bound from passing the upper on a bar shorter than 20
        // pixels, which std::clamp does not allow.
        knobLength = std::clamp(knobLength, std::min(length, minimumKnobLength), length);
        // The knob travels only the length it leaves free: in a bar of 200 with a knob of 50,
        // position 150 of 0 to 300 starts it at 75.
        const int knobStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                      length - knobLength, bar->upsideDown);
        auto along = [&](int start, int size) {
            return vertical ? QRect(all.x(), all.y() + start, all.width(), size)
                            : QRect(all.x() + start, all.y(), size, all.height());
        };
        switch (part) {
        case SC_ScrollBarGroove:
            return all;
        case SC_ScrollBarSlider:
            return along(knobStart, knobLength);
        case SC_ScrollBarSubPage:
            return along(0, knobStart);
        case SC_ScrollBarAddPage:
            return along(knobStart + knobLength, length - knobStart - knobLength);
        default:
            return {};
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // The bar lies over the edge of the content, as an overlay scroller
        // does, instead of taking a strip beside it.
        if (metric == PM_ScrollBarExtent || metric == PM_ScrollView_ScrollBarOverlap)
            return ThinScroller::breadth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

ThinScroller::ThinScroller(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    // Whatever lies behind shows through where no knob is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    auto *geometry = new ThinScrollerStyle;
    // setStyle() takes no ownership, so the bar becomes the style's parent and deletes it.
    geometry->setParent(this);
    setStyle(geometry);
}

QColor ThinScroller::defaultKnobColor()
{
    return QColor::fromRgbF(0.557f, 0.557f, 0.576f, 0.35f);
}

void ThinScroller::setKnobColor(const QColor &color)
{
    m_knobColor = color;
    update();
}

QRect ThinScroller::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (orientation() == Qt::Vertical) {
        // setLeft() moves only the left edge and so changes the width, which is why setWidth()
        // comes after it.
        knob.setLeft(0);
        knob.setWidth(width());
    } else {
        knob.setTop(0);
        knob.setHeight(height());
    }
    if (knob.width() <= 0 || knob.height() <= 0)
        return {};
    return knob;
}

QSize ThinScroller::sizeHint() const
{
    const QSize standard = QScrollBar::sizeHint();
    return orientation() == Qt::Vertical ? QSize(breadth, standard.height()) : QSize(standard.width(), breadth);
}

QSize ThinScroller::minimumSizeHint() const
{
    const QSize standard = QScrollBar::minimumSizeHint();
    return orientation() == Qt::Vertical ? QSize(breadth, standard.height()) : QSize(standard.width(), breadth);
}

void ThinScroller::paintEvent(QPaintEvent *)
{
    const QRect knob = knobRect();
    if (knob.isEmpty())
        return;
    // A breadth of 6 less 1 on each side leaves 4, so a radius of 2 rounds the ends into half
    // circles.
    const QRectF shape = QRectF(knob).adjusted(knobInset, knobInset, -knobInset, -knobInset);
    if (shape.width() <= 0 || shape.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(shape, knobRadius, knobRadius);
    painter.fillPath(path, m_knobColor);
}

} // namespace tessaly

#include "moc_ThinScroller.cpp"
