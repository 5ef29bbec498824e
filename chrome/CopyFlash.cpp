#include "CopyFlash.h"

#include "chrome/AnimatedValue.h"

#include <QEvent>
#include <QPainter>

namespace tessaly {

CopyFlash::CopyFlash(QWidget *host, const QColor &color)
    : QWidget(host), m_opacity(new AnimatedValue(0.0, this)), m_color(color), m_host(host)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    lower();
    host->installEventFilter(this);
    connect(m_opacity, &AnimatedValue::valueChanged, this, [this] {
        if (m_drawnByHost)
            m_host->update();
        else
            update();
    });
}

void CopyFlash::setDrawnByHost(bool drawnByHost)
{
    m_drawnByHost = drawnByHost;
    m_host->update();
}

void CopyFlash::setColor(const QColor &color)
{
    m_color = color;
    if (m_drawnByHost)
        m_host->update();
    else
        update();
}

void CopyFlash::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_opacity->animateTo(active ? activeOpacity : 0.0, fadeMs, AnimatedValue::easeOut());
}

double CopyFlash::fillOpacity() const
{
    return m_opacity->value();
}

bool CopyFlash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    return QWidget::eventFilter(watched, event);
}

void CopyFlash::paint(QPainter &painter, const QRectF &rect) const
{
    if (m_opacity->value() <= 0.0 || !m_color.isValid())
        return;
    QColor fill = m_color;
    fill.setAlphaF(float(m_color.alphaF() * m_opacity->value()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

void CopyFlash::paintEvent(QPaintEvent *)
{
    if (m_drawnByHost)
        return;
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace tessaly
