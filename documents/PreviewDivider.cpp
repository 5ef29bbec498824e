/*
 * Fills its whole area with one colour; the fixed height of 1 makes that a line, as wide as the
 * layout allows.
 */
#include "PreviewDivider.h"

#include <QPainter>

namespace tessaly {

PreviewDivider::PreviewDivider(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PreviewDivider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}

} // namespace tessaly

#include "moc_PreviewDivider.cpp"
