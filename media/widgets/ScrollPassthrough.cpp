/*
 * Takes wheel events away from a view and hands them to the scroll area around it. The view's Show
 * and Hide events switch an application-wide event filter on and off. While it is on, a wheel
 * event for another widget of the same window, at a point inside the view, is re-sent as a copy to
 * the area's viewport and goes no further itself.
 */
#include "ScrollPassthrough.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>

namespace tessaly {

ScrollPassthrough::ScrollPassthrough(QWidget *view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
    // A view already on screen sends no Show event now, so its state is read once here.
    setWatching(view->isVisible());
}

ScrollPassthrough::~ScrollPassthrough() { setWatching(false); }

void ScrollPassthrough::setWatching(bool watching)
{
    // A repeated call changes nothing, which matters because the view's Show and Hide can arrive
    // twice: through the view's own filter and through the application's.
    if (watching == m_watching || !QCoreApplication::instance())
        return;
    m_watching = watching;
    if (watching)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ScrollPassthrough::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Show)
            setWatching(true);
        else if (event->type() == QEvent::Hide)
            setWatching(false);
        return false;
    }
    // The copy sent by forward() passes this application filter too, still inside the view's
    // bounds; without m_forwarding it would be forwarded again without end.
    if (event->type() != QEvent::Wheel || m_forwarding || !m_view)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != m_view->window())
        return false;
    return forward(event);
}

bool ScrollPassthrough::forward(QEvent *event)
{
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPointF global = wheel->globalPosition();
    if (!m_view->rect().contains(m_view->mapFromGlobal(global).toPoint()))
        return false;
    QAbstractScrollArea *area = nullptr;
    // Stops at the innermost scroll area among the ancestors.
    for (QWidget *parent = m_view->parentWidget(); parent && !area; parent = parent->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(parent);
    if (area) {
        QWidget *viewport = area->viewport();
        QWheelEvent copy(viewport->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(),
                         wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        m_forwarding = true;
        QCoreApplication::sendEvent(viewport, &copy);
        m_forwarding = false;
    }
    return true;
}

} // namespace tessaly

#include "moc_ScrollPassthrough.cpp"
