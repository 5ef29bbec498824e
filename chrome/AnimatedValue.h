#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

namespace tessaly {

// One number that the chrome's widgets fade or slide with: an opacity, an
// alpha or an offset. It moves to a target over a duration on a curve, or
// jumps there at once when the duration is 0 (reduced motion, or a widget
// that is not on screen). A new target replaces a running animation, which
// then starts from wherever the value has got to. Main thread only.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValue(double initial, QObject *parent = nullptr);

    double value() const { return m_value; }
    // Where the value is going, or where it rests.
    double target() const { return m_target; }
    bool isRunning() const;

    void animateTo(double target, int durationMs, const QEasingCurve &curve);
    // Jumps to the value at once, stopping a running animation.
    void setValue(double value);

    // The two curves the desktop's own animations use: slow at both ends,
    // and slow only at the end.
    static QEasingCurve easeInOut();
    static QEasingCurve easeOut();

Q_SIGNALS:
    void valueChanged(double value);
    // The value has reached its target (also after a jump).
    void settled();

private:
    void store(double value);

    QVariantAnimation *m_animation;
    double m_value;
    double m_target;
};

} // namespace tessaly
