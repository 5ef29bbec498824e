/*
 * Drives one double through a QVariantAnimation and reports its changes by signal. Animation
 * steps, jumps and the end of a run all pass through store, which drops repeats, so valueChanged
 * marks a real change, while settled also comes when the value was already at its target.
 */
#include "AnimatedValue.h"

#include <QPointF>
#include <QVariantAnimation>

namespace tessaly {

AnimatedValue::AnimatedValue(double initial, QObject *parent)
    : QObject(parent), m_animation(new QVariantAnimation(this)), m_value(initial), m_target(initial)
{
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { store(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        store(m_target);
        Q_EMIT settled();
    });
}

bool AnimatedValue::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void AnimatedValue::animateTo(double target, int durationMs, const QEasingCurve &curve)
{
    if (durationMs <= 0) {
        setValue(target);
        return;
    }
    // Stopping early does not emit finished, so a replaced run sends no settled for the target it
    // gave up.
    m_animation->stop();
    m_target = target;
    if (m_value == target) {
        Q_EMIT settled();
        return;
    }
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    m_animation->start();
}

void AnimatedValue::setValue(double value)
{
    m_animation->stop();
    m_target = value;
    store(value);
    Q_EMIT settled();
}

void AnimatedValue::store(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

QEasingCurve AnimatedValue::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The arguments are the two control points and the end point; the curve starts at (0, 0).
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve AnimatedValue::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace tessaly

#include "moc_AnimatedValue.cpp"
