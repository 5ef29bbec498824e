#include "OutlineCard.h"

#include <QPainter>

namespace tessaly {

QColor OutlineCard::outlineColor(const QColor &color)
{
    QColor outline = color;
    outline.setAlphaF(float(color.alphaF() * 0.25));
    return outline;
}

void OutlineCard::paint(QPainter &painter, const QRectF &card, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outlineColor(color), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, so that the line lies on whole pixels.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.restore();
}

} // namespace tessaly
