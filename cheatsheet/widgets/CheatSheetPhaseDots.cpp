/*
 * Paints two filled discs from two stored colours. The constructor fixes the size to 2 * 6 + 3 =
 * 15 by 6 pixels, so a colour change needs a repaint but no new layout.
 */
#include "CheatSheetPhaseDots.h"

#include <QPainter>

namespace tessaly {

CheatSheetPhaseDots::CheatSheetPhaseDots(const QColor &first, const QColor &second, QWidget *parent)
    : QWidget(parent)
    , m_first(first)
    , m_second(second)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("phases"));
}

void CheatSheetPhaseDots::setColours(const QColor &first, const QColor &second)
{
    m_first = first;
    m_second = second;
    update();
}

void CheatSheetPhaseDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Zero at the fixed height of 6; the second disc then spans 9 to 15.
    const qreal top = (height() - diameter) / 2.0;
    painter.setBrush(m_first);
    painter.drawEllipse(QRectF(0, top, diameter, diameter));
    painter.setBrush(m_second);
    painter.drawEllipse(QRectF(diameter + gap, top, diameter, diameter));
}

} // namespace tessaly

#include "moc_CheatSheetPhaseDots.cpp"
