#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tessaly {

// Keeps a note scrolling when the pointer crosses a video: while its view is
// shown, every wheel event over the view in the view's own window goes to
// the scroll area around the view instead, and to nothing when there is
// none; the view and its children never see one. Wheel events in other
// windows pass untouched, wherever the pointer is.
//
// It watches the whole application (an application event filter) only
// while the view is shown, and each view has its own, testing its own
// bounds.
class ScrollPassthrough : public QObject {
    Q_OBJECT
public:
    explicit ScrollPassthrough(QWidget *view);
    ~ScrollPassthrough() override;

    // Whether it watches the application now.
    bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setWatching(bool watching);
    bool forward(QEvent *event);

    QPointer<QWidget> m_view;
    bool m_watching = false;
    bool m_forwarding = false;
};

} // namespace tessaly
