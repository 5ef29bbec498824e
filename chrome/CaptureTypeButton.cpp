/*
 * Draws a clickable tile from one colour and an active flag. The setters store a value and ask for
 * a repaint, and painting then reads both to pick the opacities of fill and border. The label is
 * measured and drawn through DrawnText, so the width hint and the drawing rest on the same layout.
 */
#include "CaptureTypeButton.h"

#include "DrawnText.h"

#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

CaptureTypeButton::CaptureTypeButton(const QColor &color, QWidget *parent) : QAbstractButton(parent), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(tileHeight);
}

void CaptureTypeButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void CaptureTypeButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

double CaptureTypeButton::fillOpacity(bool active)
{
    return active ? 0.25 : 0.1;
}

double CaptureTypeButton::borderOpacity(bool active)
{
    return active ? 1.0 : 0.3;
}

QSize CaptureTypeButton::sizeHint() const
{
    const int textWidth = int(std::ceil(DrawnText::width(text(), font())));
    // The 24 leaves 12 pixels a side. A text 20 wide gives 44, raised to 52, so a short label asks
    // for a square.
    return {std::max(textWidth + 24, tileHeight), tileHeight};
}

void CaptureTypeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is stroked inside the edge: its centre line half a pixel in.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // The path runs half a pixel inside the edge, so a radius of 7.5 here makes the stroke's outer
    // side curve at 8.
    shape.addRoundedRect(tile, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.fillPath(shape, TextStyles::withOpacity(m_color, fillOpacity(m_active)));
    painter.setPen(QPen(TextStyles::withOpacity(m_color, borderOpacity(m_active)), 1.0));
    painter.drawPath(shape);

    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.setPen(TextStyles::primaryText(dark));
    // The prefix is the user's: an emoji drawn whole and in colour.
    DrawnText::drawLine(&painter, QRectF(rect()).adjusted(4, 0, -4, 0), text(), font(), Qt::AlignCenter, QRectF(rect()));
}

} // namespace tessaly

#include "moc_CaptureTypeButton.cpp"
