#pragma once

#include <QObject>

namespace tessaly {

// The desktop's wish for less motion (the accessibility setting "reduce
// motion"): when it is on, views show changes at once instead of animating
// them, and decorative motion (rocking, growing, fading) is left out.
class DesktopMotion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;

Q_SIGNALS:
    // After the preference changed; reduceMotion() answers with the new value.
    void reduceMotionChanged();
};

} // namespace tessaly
