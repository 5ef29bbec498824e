/*
 * Gives marked widgets and copy frames their own accessible interface. The static setters leave
 * dynamic properties on a widget; when Qt asks for its interface, factory() reads them to choose a
 * role, and ItemInterface reads them again on each query. A value or combining flag changed later
 * is therefore picked up, while the role stays as chosen when the interface was made.
 */
#include "ItemAccessibility.h"

#include "CopyableFrame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace tessaly {

namespace {

constexpr const char *combinedProperty = "tessalyCombinesChildren";
constexpr const char *valueProperty = "tessalyAccessibleValue";
constexpr const char *headingProperty = "tessalyHeading";

class ItemInterface : public QAccessibleWidget {
public:
    ItemInterface(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // An unset property converts to false, so unmarked widgets list their children as usual.
    bool combines() const { return widget()->property(combinedProperty).toBool(); }

    // Count, child and index must agree: all three hide the children together, or a client could
    // reach a child that the count denies.
    int childCount() const override { return combines() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return combines() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return combines() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            const QVariant value = widget()->property(valueProperty);
            // Validity, not emptiness, decides: an empty string that was set is reported as the
            // value, and only a row that never had one falls back to Qt's answer.
            if (value.isValid())
                return value.toString();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<CopyableFrame *>(widget()))
            names.append(ItemAccessibility::copyAction);
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == ItemAccessibility::copyAction) {
            if (auto *frame = qobject_cast<CopyableFrame *>(widget())) {
                // Only queues the copy, so the action returns before the text is fetched or the
                // pasteboard touched.
                frame->scheduleCopy();
                return;
            }
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The order of the tests sets the precedence: a copy frame also marked as a heading still
    // reads as a grouping, and a heading with a value keeps the heading role.
    if (qobject_cast<CopyableFrame *>(widget))
        return new ItemInterface(widget, QAccessible::Grouping);
    if (widget->property(headingProperty).toBool())
        return new ItemInterface(widget, QAccessible::Heading);
    if (widget->property(combinedProperty).isValid() || widget->property(valueProperty).isValid())
        return new ItemInterface(widget, QAccessible::StaticText);
    // Null leaves the widget to the other factories and Qt's standard interfaces.
    return nullptr;
}

} // namespace

void ItemAccessibility::install()
{
    // The initialiser of a local static runs once, so the factory is registered a single time
    // however many widgets call this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ItemAccessibility::combineChildren(QWidget *row)
{
    install();
    row->setProperty(combinedProperty, true);
}

void ItemAccessibility::setValue(QWidget *row, const QString &value)
{
    install();
    row->setProperty(valueProperty, value);
}

void ItemAccessibility::markHeading(QWidget *widget)
{
    install();
    widget->setProperty(headingProperty, true);
}

QString ItemAccessibility::value(const QWidget *row)
{
    const QVariant value = row->property(valueProperty);
    return value.isValid() ? value.toString() : QString();
}

} // namespace tessaly
