#pragma once

#include <QObject>

class QWidget;

namespace tessaly {

// Keeps the mouse wheel from changing a value the user did not pick: a
// slider, spin box or combo box takes the wheel only while it has the
// keyboard focus (a click or Tab gives it). Otherwise the wheel scrolls the
// nearest scroll area around it, as it does over the rest of the page, and
// the control no longer takes the focus from the wheel itself.
class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    // Guards every slider, spin box and combo box inside root now (call it
    // again for controls added later; each is guarded once); the guard
    // lives as long as root.
    static void install(QWidget *root);
    // Whether the wheel is kept from the control while it lacks the focus.
    static bool isGuarded(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelFocusGuard(QWidget *root);
    void guard(QWidget *control);
};

} // namespace tessaly
