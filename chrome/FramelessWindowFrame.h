#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWindow;
class QWidget;

namespace tessaly {

// Takes the window system's frame off a top-level widget and gives back
// what the frame did: a press on the window's background moves the window,
// and a press within a few pixels of its edge resizes it, with the matching
// resize cursor while the pointer is there. Both are handed to the window
// system (its own move and resize), so they work the same with any window
// manager that supports them.
//
// Only presses that reach the window itself move it: a child control that
// takes its press keeps it; one that ignores it (a label) lets it through,
// as the window's background would. Maximized and full-screen windows have
// no resize edges.
//
// Install it before the window is first shown; the window owns it.
class FramelessWindowFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int resizeMargin = 6;

    explicit FramelessWindowFrame(QWidget *window);

    // The edges that a press at `pos` (window coordinates) resizes; none in
    // the window's inner part.
    static Qt::Edges edgesAt(const QSize &size, const QPoint &pos, int margin = resizeMargin);
    static Qt::CursorShape cursorFor(Qt::Edges edges);

    // What a press asks of the window system: a move (no edges) or a resize
    // of the edges. Answers whether the window system took over. The default
    // asks the window's QWindow; tests record the requests instead.
    using SystemRequest = std::function<bool(Qt::Edges edges)>;
    void setSystemRequest(SystemRequest request);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterWindowEvent(QEvent *event);
    bool filterWidgetEvent(QEvent *event);
    Qt::Edges resizeEdgesAt(const QPoint &pos) const;
    void showCursorAt(const QPoint &pos);
    void watchWindowHandle();

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    SystemRequest m_request;
    bool m_showsEdgeCursor = false;
};

} // namespace tessaly
