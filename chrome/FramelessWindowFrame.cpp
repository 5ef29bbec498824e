/*
 * Replaces a window's system frame by watching mouse events at two levels. The filter on the
 * QWindow sees a press before the widgets do and turns one at an edge into a resize; other presses
 * go on to the widgets, and one that comes through to the window widget becomes a move. Both go
 * through m_request, whose answer decides whether the press is swallowed. The QWindow exists only
 * once the native window does and can be replaced, so watchWindowHandle() runs again on later
 * events.
 */
#include "FramelessWindowFrame.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tessaly {

FramelessWindowFrame::FramelessWindowFrame(QWidget *window) : QObject(window), m_window(window)
{
    // Changing a window flag hides a widget that is already visible, so this belongs before the
    // first show.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->installEventFilter(this);
    m_request = [this](Qt::Edges edges) {
        QWindow *handle = m_window->windowHandle();
        // Without a native window there is nothing to ask; false lets the press go on as usual.
        if (!handle)
            return false;
        return edges ? handle->startSystemResize(edges) : handle->startSystemMove();
    };
    watchWindowHandle();
}

Qt::Edges FramelessWindowFrame::edgesAt(const QSize &size, const QPoint &pos, int margin)
{
    Qt::Edges edges;
    // With a width of 200 and a margin of 6, x from 0 to 5 is the left edge and from 194 the
    // right. Both axes can match, which makes a corner. In a window narrower than two margins left
    // and top win.
    if (pos.x() < margin)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - margin)
        edges |= Qt::RightEdge;
    if (pos.y() < margin)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - margin)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape FramelessWindowFrame::cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // The diagonal from top left to bottom right takes SizeFDiagCursor, the other one
        // SizeBDiagCursor.
        const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

void FramelessWindowFrame::setSystemRequest(SystemRequest request)
{
    m_request = std::move(request);
}

bool FramelessWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle)
        return filterWindowEvent(event);
    if (watched == m_window)
        return filterWidgetEvent(event);
    return QObject::eventFilter(watched, event);
}

// Events of the QWindow come before any widget sees them: the resize edges
// win over the children that lie along the window's border.
bool FramelessWindowFrame::filterWindowEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // While a button is held the cursor stays as it is, so a drag that crosses an edge doesn't
        // change it.
        if (mouse->buttons() == Qt::NoButton)
            showCursorAt(mouse->position().toPoint());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Qt::Edges edges = resizeEdgesAt(mouse->position().toPoint());
        // Swallowed only if the window system took the resize over; otherwise the widgets get the
        // press.
        return edges && m_request(edges);
    }
    case QEvent::Leave:
        // A point outside the window has no edges, so this takes an edge cursor back.
        showCursorAt(QPoint(-1, -1));
        return false;
    default:
        return false;
    }
}

// Presses that no child took end at the window widget: they move it.
bool FramelessWindowFrame::filterWidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WinIdChange:
        // By now the widget may have its first QWindow or a new one.
        watchWindowHandle();
        return false;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        return m_request(Qt::Edges());
    }
    default:
        return false;
    }
}

Qt::Edges FramelessWindowFrame::resizeEdgesAt(const QPoint &pos) const
{
    if (m_window->isMaximized() || m_window->isFullScreen())
        return {};
    return edgesAt(m_window->size(), pos);
}

void FramelessWindowFrame::showCursorAt(const QPoint &pos)
{
    if (!m_handle)
        return;
    // edgesAt() would count a negative position as the left or top edge, so points outside are
    // sorted out first.
    const bool inside = m_window->rect().contains(pos);
    const Qt::Edges edges = inside ? resizeEdgesAt(pos) : Qt::Edges();
    if (edges) {
        m_handle->setCursor(cursorFor(edges));
        // Remembered so that the cursor is given back once on leaving the edge; doing it at each
        // move would override cursors the widgets set themselves.
        m_showsEdgeCursor = true;
    } else if (m_showsEdgeCursor) {
        // Back to the cursor of the widget under the pointer, which the
        // widgets only set again when the pointer enters another one.
        const QWidget *under = inside ? m_window->childAt(pos) : nullptr;
        m_handle->setCursor((under ? under : m_window)->cursor());
        m_showsEdgeCursor = false;
    }
}

void FramelessWindowFrame::watchWindowHandle()
{
    QWindow *handle = m_window->windowHandle();
    // Repeated calls for the same handle end here. m_handle is a QPointer and turns null if the
    // old QWindow was destroyed, so the filter is only removed from a living one.
    if (!handle || handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    m_handle->installEventFilter(this);
}

} // namespace tessaly

#include "moc_FramelessWindowFrame.cpp"
