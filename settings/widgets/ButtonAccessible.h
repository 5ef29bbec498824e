#pragma once

#include <QAccessibleWidget>

namespace tessaly {

// Presents a drawn settings control to assistive technologies as one
// button: named by its accessible name, with the value in its
// "accessibleValue" property and the selected state in its
// "accessibleSelected" property when it has them; its child widgets are
// hidden. A widget opts in by calling enable().
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget *widget);

    static void enable(QWidget *widget);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

} // namespace tessaly
