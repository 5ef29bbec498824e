#include "WheelFocusGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QWheelEvent>

namespace tessaly {

namespace {

const char guardedProperty[] = "tessalyWheelGuarded";

bool isValueControl(const QWidget *widget)
{
    // A scroll bar is a slider too, and the wheel is what moves it.
    return (qobject_cast<const QAbstractSlider *>(widget) && !widget->inherits("QScrollBar"))
        || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget);
}

} // namespace

WheelFocusGuard::WheelFocusGuard(QWidget *root) : QObject(root) {}

void WheelFocusGuard::install(QWidget *root)
{
    if (!root)
        return;
    auto *guard = root->findChild<WheelFocusGuard *>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard)
        guard = new WheelFocusGuard(root);
    if (isValueControl(root))
        guard->guard(root);
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (isValueControl(child))
            guard->guard(child);
    }
}

bool WheelFocusGuard::isGuarded(const QWidget *control)
{
    return control && control->property(guardedProperty).toBool();
}

void WheelFocusGuard::guard(QWidget *control)
{
    if (isGuarded(control))
        return;
    control->setProperty(guardedProperty, true);
    // The wheel no longer gives the focus; a click and Tab still do.
    control->setFocusPolicy(Qt::FocusPolicy((control->focusPolicy() & ~Qt::WheelFocus) | Qt::StrongFocus));
    control->installEventFilter(this);
}

bool WheelFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (control->hasFocus())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    QAbstractScrollArea *area = nullptr;
    for (QWidget *parent = control->parentWidget(); parent && !area; parent = parent->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(parent);
    if (!area) {
        // Nothing to scroll here: the event goes on to the parents.
        wheel->ignore();
        return true;
    }
    QWidget *viewport = area->viewport();
    const QPointF global = wheel->globalPosition();
    QWheelEvent copy(viewport->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(),
                     wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &copy);
    // Taken here, whether the area moved or stood at its end: the control
    // must not have it, and the area has had it once.
    wheel->accept();
    return true;
}

} // namespace tessaly

#include "moc_WheelFocusGuard.cpp"
