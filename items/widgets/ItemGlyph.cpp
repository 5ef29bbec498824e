/*
 * Draws one small mark, its size taken from the current shape. glyphSize() is the base for both
 * layout and painting: sizeHint() reserves room from it, and glyphRect() centres it in the line
 * box that paintEvent() draws into. Setters that can alter the size go through changed(), which
 * asks for a new layout and a repaint; the colour needs only the repaint.
 */
#include "ItemGlyph.h"

#include "documents/PreviewStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessaly {

ItemGlyph::ItemGlyph(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks on the mark pass through to the widget beneath, so it does not interrupt a click on
    // its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ItemGlyph::setSymbol(const QString &name, qreal size)
{
    m_shape = Shape::symbol;
    m_symbol = name;
    m_symbolSize = size;
    changed();
}

void ItemGlyph::setShape(Shape shape)
{
    m_shape = shape;
    changed();
}

void ItemGlyph::setNumberText(const QString &text, const QFont &font)
{
    m_shape = Shape::number;
    m_number = text;
    m_numberFont = font;
    changed();
}

void ItemGlyph::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ItemGlyph::setLineHeight(int height)
{
    m_lineHeight = height;
    changed();
}

void ItemGlyph::setLineTop(int top)
{
    if (top == m_lineTop)
        return;
    m_lineTop = top;
    changed();
}

void ItemGlyph::changed()
{
    updateGeometry();
    update();
}

QSizeF ItemGlyph::glyphSize() const
{
    switch (m_shape) {
    case Shape::symbol:
        return QSizeF(m_symbolSize, m_symbolSize);
    case Shape::filledCircle:
    case Shape::outlinedCircle:
        return QSizeF(5, 5);
    case Shape::filledSquare:
        return QSizeF(4, 4);
    case Shape::number: {
        const QFontMetricsF metrics(m_numberFont);
        return QSizeF(metrics.horizontalAdvance(m_number), metrics.height());
    }
    }
    return QSizeF();
}

QSize ItemGlyph::sizeHint() const
{
    const QSizeF glyph = glyphSize();
    // The default circle with a line top of 3 asks for 5 by 3 + max(18, 5) = 21. A glyph taller
    // than the line widens the room instead of being cut.
    return QSize(int(std::ceil(glyph.width())), m_lineTop + std::max(m_lineHeight, int(std::ceil(glyph.height()))));
}

QRectF ItemGlyph::glyphRect() const
{
    const QSizeF glyph = glyphSize();
    // With that height of 21 the box is min(21 - 3, 18) = 18, and the circle starts at 3 + (18 -
    // 5) / 2 = 9.5. A glyph 22 high starts at 3 + (18 - 22) / 2 = 1, above the line top but still
    // centred on the line.
    const int box = std::min(height() - m_lineTop, m_lineHeight);
    return QRectF((width() - glyph.width()) / 2, m_lineTop + (box - glyph.height()) / 2, glyph.width(),
                  glyph.height());
}

void ItemGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = glyphRect();
    switch (m_shape) {
    case Shape::symbol: {
        const QImage image = PreviewStyle::symbol(m_symbol, m_color, m_symbolSize, devicePixelRatioF());
        painter.drawImage(box.topLeft(), image);
        break;
    }
    case Shape::filledCircle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(box);
        break;
    case Shape::outlinedCircle:
        painter.setPen(QPen(m_color, 1));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the path is drawn in by half its width: from 0.5 to 4.5
        // in a box of 5, the stroke then covers 0 to 5.
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case Shape::filledSquare:
        painter.fillRect(box, m_color);
        break;
    case Shape::number:
        painter.setFont(m_numberFont);
        painter.setPen(m_color);
        painter.drawText(box, Qt::AlignCenter, m_number);
        break;
    }
}

} // namespace tessaly

#include "moc_ItemGlyph.cpp"
