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

void CalloutCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF card(rect());
    const qreal radius = 6;
    // Square on the leading side, rounded on the trailing one.
    QPainterPath background;
    background.moveTo(card.topLeft());
    background.lineTo(card.right() - radius, card.top());
    background.quadTo(card.topRight(), QPointF(card.right(), card.top() + radius));
    background.lineTo(card.right(), card.bottom() - radius);
    background.quadTo(card.bottomRight(), QPointF(card.right() - radius, card.bottom()));
    background.lineTo(card.bottomLeft());
    background.closeSubpath();
    painter.fillPath(background, tint());

    QPainterPath bar;
    bar.addRoundedRect(QRectF(card.left(), card.top(), 3, card.height()), 1.5, 1.5);
    bar.addRect(QRectF(card.left() + 1.5, card.top(), 1.5, card.height()));
    painter.fillPath(bar.simplified(), m_accent);
}

} // namespace tessaly
