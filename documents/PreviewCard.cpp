/*
 * Paints a rounded background under whatever a derived class lays out on it.
 */
#include "PreviewCard.h"

#include <QPainter>

namespace tessaly {

PreviewCard::PreviewCard(const QColor &background, QWidget *parent)
    : QWidget(parent), m_background(background)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PreviewCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw an outline around the card.
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace tessaly

#include "moc_PreviewCard.cpp"
