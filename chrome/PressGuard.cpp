#include "PressGuard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tessaly {

PressGuard::PressGuard(QWidget *question, std::chrono::milliseconds quiet)
    : QObject(question)
    , m_question(question)
    , m_quiet(quiet)
{
    // Presses go to the widget under the pointer, the question's buttons
    // among them: only the application sees them all first.
    qApp->installEventFilter(this);
    // Made for a question on the screen already, no expose is to come.
    const QWindow *window = question->window()->windowHandle();
    if (window && window->isExposed())
        startQuiet();
}

PressGuard::~PressGuard()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PressGuard::isSettled() const { return m_shown.isValid() && m_shown.elapsed() >= m_quiet.count(); }

void PressGuard::startQuiet()
{
    m_exposeSeen = true;
    QMetaObject::invokeMethod(this, [this] { m_shown.start(); }, Qt::QueuedConnection);
}

bool PressGuard::concernsQuestion(QObject *watched) const
{
    if (!watched->isWidgetType())
        return false;
    const auto *widget = static_cast<QWidget *>(watched);
    return widget == m_question || m_question->isAncestorOf(widget);
}

bool PressGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The quiet time starts once the question is on the screen: when the
    // window system exposes its window, not at the update Qt asks for as
    // it shows the window (before the window manager has even mapped it),
    // and behind every event already queued, the expose's own paint among
    // them. A press that came while it was being shown, queued meanwhile,
    // is handled before that, and so within the quiet time, however long
    // the showing took.
    if (event->type() == QEvent::Expose && !m_exposeSeen && watched == m_question->window()->windowHandle()
        && static_cast<QWindow *>(watched)->isExposed()) {
        startQuiet();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!concernsQuestion(watched))
            return false;
        if (!isSettled())
            return true;
        m_taken |= static_cast<QMouseEvent *>(event)->button();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!concernsQuestion(watched))
            return false;
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        // A release whose press the question never took: the press began
        // before it showed, or in its quiet time.
        if (!m_taken.testFlag(button))
            return true;
        m_taken.setFlag(button, false);
        return false;
    }
    case QEvent::MouseMove:
        return concernsQuestion(watched) && (static_cast<QMouseEvent *>(event)->buttons() & ~m_taken);
    case QEvent::KeyPress:
        return concernsQuestion(watched) && !isSettled();
    default:
        return false;
    }
}

} // namespace tessaly

#include "moc_PressGuard.cpp"
