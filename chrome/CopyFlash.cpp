/*
 * Fades a rounded wash of colour in and out behind a host widget. setActive starts an animation,
 * whose changing value asks for a repaint of this widget or of the host, whichever does the
 * drawing. An event filter keeps the geometry in step with the host; once the flash is lifted into
 * an ancestor, it also watches the widgets between, and follow() works out its place from the
 * host's.
 */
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
        if (m_drawnByHost && m_host)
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
    // Repeating the current state must not start the fade again.
    if (active == m_active)
        return;
    m_active = active;
    m_opacity->animateTo(active ? activeOpacity : 0.0, fadeMs, AnimatedValue::easeOut());
}

double CopyFlash::fillOpacity() const
{
    return m_opacity->value();
}

void CopyFlash::liftInto(QWidget *room, const QMargins &outset)
{
    if (!room || !room->isAncestorOf(m_host))
        return;
    m_room = room;
    m_outset = outset;
    // Changing the parent hides a widget; follow() below shows it again if the host is visible in
    // the room.
    setParent(room);
    // Every widget between the host and the room moves the host with it.
    for (QWidget *widget = m_host->parentWidget(); widget && widget != room; widget = widget->parentWidget())
        widget->installEventFilter(this);
    // Gone with the host, which no longer holds it; until then it follows
    // nothing (the widgets it watches may still move as they go).
    connect(m_host, &QObject::destroyed, this, [this] {
        m_room = nullptr;
        hide();
        deleteLater();
    });
    follow();
}

QWidget *CopyFlash::branch() const
{
    QWidget *widget = m_host;
    // With a room holding a page, the page a row and the row the host, the walk ends at the page.
    // stackUnder() works between siblings, so it needs this child of the room, not the host.
    while (widget && widget->parentWidget() != m_room)
        widget = widget->parentWidget();
    return widget;
}

void CopyFlash::follow()
{
    if (!m_host)
        return;
    if (!m_room) {
        setGeometry(m_host->rect());
        return;
    }
    // A host of 100 by 20 at (30, 40) in the room, with an outset of 6 all round, gives 112 by 32
    // at (24, 34).
    setGeometry(QRect(m_host->mapTo(m_room, QPoint()), m_host->size()).marginsAdded(m_outset));
    setVisible(m_host->isVisibleTo(m_room));
    if (QWidget *under = branch())
        stackUnder(under);
}

bool CopyFlash::eventFilter(QObject *watched, QEvent *event)
{
    const bool sized = event->type() == QEvent::Resize;
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Show || event->type() == QEvent::Hide;
    // mapTo() needs the room to be an ancestor, so a host moved elsewhere is no longer followed.
    if (!m_host || (m_room && !m_room->isAncestorOf(m_host)))
        return QWidget::eventFilter(watched, event);
    // As the host's child the flash moves and hides with it, so only a resize counts; in a room
    // the rest counts too.
    if (watched == m_host ? sized || (m_room && moved) : m_room && (sized || moved))
        follow();
    return QWidget::eventFilter(watched, event);
}

void CopyFlash::paint(QPainter &painter, const QRectF &rect) const
{
    if (m_opacity->value() <= 0.0 || !m_color.isValid())
        return;
    QColor fill = m_color;
    // The colour's own alpha is kept as a factor: at 0.5, a full flash is drawn at 0.125.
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

#include "moc_CopyFlash.cpp"
