/*
 * Gives its whole face to a callback on each paint and leaves presses and clicks to
 * QAbstractButton.
 */
#include "PaintedButton.h"

#include "chrome/PointingHandCursor.h"

#include <QPainter>

namespace tessaly {

PaintedButton::PaintedButton(QSize size, Painter painter, QWidget *parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_painter(std::move(painter))
{
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::apply(this);
}

void PaintedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The callback must not be empty: calling an empty std::function throws.
    m_painter(p, QRectF(rect()));
}

} // namespace tessaly

#include "moc_PaintedButton.cpp"
