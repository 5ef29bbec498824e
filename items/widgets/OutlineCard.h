#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;

namespace tessaly {

// The frame of math and timer cards: their content padded 10 above and
// below and 14 at the sides over the full width, and around it an outline of
// the card's colour at a quarter opacity with corners of radius 6. It looks
// the same in light and dark themes.
class OutlineCard {
public:
    OutlineCard() = delete;

    static QMargins padding() { return QMargins(14, 10, 14, 10); }
    static void paint(QPainter &painter, const QRectF &card, const QColor &color);
    // The outline's colour as drawn.
    static QColor outlineColor(const QColor &color);
};

} // namespace tessaly
