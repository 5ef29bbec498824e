/*
 * Installs one accessibility factory with Qt and lets widgets opt in by a dynamic property. The
 * factory answers for marked widgets and returns null for the rest, which leaves them to Qt's
 * other factories. Value and selected state are read from the widget's properties at each query.
 */
#include "ButtonAccessible.h"

#include <QVariant>
#include <QWidget>

namespace tessaly {
namespace {

const char optInProperty[] = "tessalyButtonAccessible";

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(optInProperty).toBool())
        return new ButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ButtonAccessible::ButtonAccessible(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::Button)
{
}

void ButtonAccessible::enable(QWidget *widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(optInProperty, true);
}

QString ButtonAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return widget()->property("accessibleValue").toString();
    return QAccessibleWidget::text(t);
}

QAccessible::State ButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    const QVariant selected = widget()->property("accessibleSelected");
    // An unset property gives an invalid QVariant, so the widget isn't selectable at all; one set
    // to false is selectable but not selected.
    if (selected.isValid()) {
        s.selectable = true;
        s.selected = selected.toBool();
    }
    return s;
}

} // namespace tessaly
