#include "CalloutCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessaly {

CalloutCard::CalloutCard(QWidget *parent) : QWidget(parent), m_content(new QVBoxLayout(this))
{
    m_content->setContentsMargins(14, 10, 14, 10);
    m_content->setSpacing(2);
}

void CalloutCard::setAccent(const QColor &accent, bool isDark)
{
    m_accent = accent;
    m_isDark = isDark;
    update();
}

QColor CalloutCard::tint() const
{
    QColor tint = m_accent;
    tint.setAlphaF(float(m_accent.alphaF() * tintOpacity(m_isDark)));
    return tint;
}

void CalloutCard::paintCard(QPainter &painter, const QRectF &card, const QColor &background, const QColor &bar)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = 6;
    // Square on the leading side, rounded on the trailing one.
    QPainterPath shape;
    shape.moveTo(card.topLeft());
    shape.lineTo(card.right() - radius, card.top());
    shape.quadTo(card.topRight(), QPointF(card.right(), card.top() + radius));
    shape.lineTo(card.right(), card.bottom() - radius);
    shape.quadTo(card.bottomRight(), QPointF(card.right() - radius, card.bottom()));
    shape.lineTo(card.bottomLeft());
    shape.closeSubpath();
    painter.fillPath(shape, background);

    // The bar's leading half rounded, its trailing half square: the two
    // shapes overlap, and the winding rule fills the overlap rather than
    // cutting it out.
    QPainterPath edge;
    edge.setFillRule(Qt::WindingFill);
    edge.addRoundedRect(QRectF(card.left(), card.top(), 3, card.height()), 1.5, 1.5);
    edge.addRect(QRectF(card.left() + 1.5, card.top(), 1.5, card.height()));
    painter.fillPath(edge, bar);
    painter.restore();
}

void CalloutCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), tint(), m_accent);
}

} // namespace tessaly

#include "moc_CalloutCard.cpp"
