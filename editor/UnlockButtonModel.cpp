/*
 * Runs a press-and-hold as a small state machine: press() leads either to cancel(), on release or
 * drift, or to complete() when the hold timer fires, which schedules unlock(). The flags for
 * pressing, shaking and unlocked are set first; updateAppearance() then derives scale, opacity and
 * rocking from them, so it has to come after a flag change. Values pass through setters that emit
 * only on a change, called directly or on each animation tick. Changed settings come in through
 * updateShown(), which can also end a press.
 */
#include "UnlockButtonModel.h"

#include "platform/Settings.h"

#include "TessalyCore/ItemType.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>
#include <QPointer>

namespace tessaly {

namespace {

const QString disabledPrefixesKey = QStringLiteral("disabledPrefixes");
const QString blocksDisabledKey = QStringLiteral("multiLineBlocksDisabled");
const QString inlineFormattingDisabledKey = QStringLiteral("inlineFormattingDisabled");
const QString showLockButtonKey = QStringLiteral("showLockButton");

// Adding a half rounds to the nearest millisecond, as int() alone cuts the fraction off: 0.0806 s
// gives 81, not 80. Holds for durations that are not negative.
int milliseconds(double seconds)
{
    return int(seconds * 1000.0 + 0.5);
}

} // namespace

UnlockButtonModel::UnlockButtonModel(Settings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    // Set directly, without shownChanged(): nothing can be connected to the model yet.
    m_shown = isShownBySettings();
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == disabledPrefixesKey || key == blocksDisabledKey || key == inlineFormattingDisabledKey
            || key == showLockButtonKey)
            updateShown();
    });

    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(milliseconds(holdDuration));
    connect(&m_holdTimer, &QTimer::timeout, this, &UnlockButtonModel::complete);

    const auto follow = [this](QVariantAnimation &animation, void (UnlockButtonModel::*set)(double)) {
        connect(&animation, &QVariantAnimation::valueChanged, this,
                [this, set](const QVariant &value) { (this->*set)(value.toDouble()); });
    };
    follow(m_progressAnimation, &UnlockButtonModel::setProgress);
    follow(m_scaleAnimation, &UnlockButtonModel::setScale);
    follow(m_opacityAnimation, &UnlockButtonModel::setOpacity);

    // One loop is a swing from -3 to +3 degrees and back, each swing eased in
    // and out over rockSwingDuration.
    m_rockAnimation.setStartValue(0.0);
    m_rockAnimation.setEndValue(1.0);
    m_rockAnimation.setDuration(2 * milliseconds(rockSwingDuration));
    // Loops until updateAppearance() stops it.
    m_rockAnimation.setLoopCount(-1);
    connect(&m_rockAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // Folds the loop into there and back: t = 0.25 gives swing 0.5 and 0 degrees, t = 0.5
        // gives swing 1 and +3 degrees, and t = 1 is back at -3, where the next loop starts
        // without a jump.
        const double swing = t < 0.5 ? 2.0 * t : 2.0 * (1.0 - t);
        const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(swing);
        setRotation(-rockAngle + 2.0 * rockAngle * eased);
    });
}

bool UnlockButtonModel::hasLockedTypes(const Settings &settings)
{
    if (settings.boolValue(blocksDisabledKey, true) || settings.boolValue(inlineFormattingDisabledKey, true))
        return true;
    const QString text = settings.stringValue(disabledPrefixesKey, ItemType::defaultDisabledPrefixes());
    // Text that does not parse gives a null document, which is no array and so counts as locked.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Anything but an empty array counts: an empty array is an array of
    // strings, and text that is no such array has to be replaced as well.
    return !(document.isArray() && document.array().isEmpty());
}

bool UnlockButtonModel::isShownBySettings() const
{
    return m_settings.boolValue(showLockButtonKey, true) && hasLockedTypes();
}

void UnlockButtonModel::updateShown()
{
    const bool shown = isShownBySettings();
    if (shown == m_shown)
        return;
    // Stored before cancel(), so that listeners called from there already read the new isShown().
    m_shown = shown;
    // A press on a button that goes away is abandoned with it.
    if (!shown && m_pressing)
        cancel();
    Q_EMIT shownChanged(shown);
}

void UnlockButtonModel::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    // Comes before updateAppearance(), which starts or stops the rocking by this flag. The
    // duration of 0 there makes scale and opacity jump to their targets, even in the middle of a
    // transition.
    setShakePhase(m_pressing && !reduce);
    updateAppearance(0.0, QEasingCurve::Linear);
}

void UnlockButtonModel::press(QPointF position)
{
    if (!m_shown || m_pressing || m_didUnlock)
        return;
    m_pressPosition = position;
    setPressing(true);
    setShakePhase(!m_reduceMotion);
    updateAppearance(pressTransition, QEasingCurve::InOutQuad);
    // The fill rises linearly even under reduce motion: it shows how long
    // the press still has to last.
    animate(m_progressAnimation, &UnlockButtonModel::setProgress, m_progress, 1.0, holdDuration,
            QEasingCurve::Linear);
    // This timer, not the end of the fill animation, decides that the hold is complete.
    m_holdTimer.start();
}

void UnlockButtonModel::move(QPointF position)
{
    // Straight-line distance, the limit itself still allowed: 6 across and 8 down is exactly 10
    // and keeps the hold, 8 and 8 is about 11.3 and cancels it.
    if (m_pressing && QLineF(m_pressPosition, position).length() > maxMovement)
        cancel();
}

void UnlockButtonModel::release()
{
    if (m_pressing)
        cancel();
}

void UnlockButtonModel::cancel()
{
    m_holdTimer.stop();
    // Stopped before the reset, or its next tick would raise the fill again.
    m_progressAnimation.stop();
    setPressing(false);
    setShakePhase(false);
    setProgress(0.0);
    updateAppearance(pressTransition, QEasingCurve::InOutQuad);
}

void UnlockButtonModel::complete()
{
    // The fill runs as long as the hold timer and may not have reached its end yet, so it is
    // stopped and set to full by hand.
    m_progressAnimation.stop();
    setProgress(1.0);
    setPressing(false);
    setShakePhase(false);
    // Blocks press() until unlock() clears it after the delay.
    setDidUnlock(true);
    updateAppearance(unlockTransition, QEasingCurve::OutQuad);
    // Timed on the settings store, not on this model: the writes must happen
    // even when the pane is removed during the delay.
    QTimer::singleShot(milliseconds(unlockWriteDelay), &m_settings,
                       [&settings = m_settings, model = QPointer<UnlockButtonModel>(this)] {
                           unlock(settings, model);
                       });
}

void UnlockButtonModel::unlock(Settings &settings, UnlockButtonModel *model)
{
    settings.setString(disabledPrefixesKey, QStringLiteral("[]"));
    settings.setBool(blocksDisabledKey, false);
    settings.setBool(inlineFormattingDisabledKey, false);
    if (!model)
        return;
    // Accepts presses again and brings the icon back from faded out to its idle look.
    model->setDidUnlock(false);
    model->setProgress(0.0);
    model->updateAppearance(unlockTransition, QEasingCurve::OutQuad);
}

void UnlockButtonModel::updateAppearance(double seconds, QEasingCurve::Type easing)
{
    const double duration = m_reduceMotion ? 0.0 : seconds;
    // didUnlock wins over pressing: the targets for scale and opacity are 1.5 and 0 once unlocked,
    // 1.2 and 1 while pressed, 1 and 1 when idle.
    animate(m_scaleAnimation, &UnlockButtonModel::setScale, m_scale, m_didUnlock ? 1.5 : m_pressing ? 1.2 : 1.0,
            duration, easing);
    animate(m_opacityAnimation, &UnlockButtonModel::setOpacity, m_opacity, m_didUnlock ? 0.0 : 1.0, duration,
            easing);
    if (m_shakePhase) {
        if (m_rockAnimation.state() != QAbstractAnimation::Running)
            m_rockAnimation.start();
    } else {
        m_rockAnimation.stop();
        // Stopping leaves the icon at the angle of the last tick, so it is set upright here.
        setRotation(0.0);
    }
}

void UnlockButtonModel::animate(QVariantAnimation &animation, void (UnlockButtonModel::*set)(double), double from,
                                double to, double seconds, QEasingCurve::Type easing)
{
    // Stopped even when the value is set at once, so that an older transition cannot overwrite it.
    // Callers pass the current value as `from`: a press let go at scale 1.1 shrinks from 1.1,
    // without a jump.
    animation.stop();
    if (seconds <= 0.0 || from == to) {
        (this->*set)(to);
        return;
    }
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(milliseconds(seconds));
    animation.setEasingCurve(easing);
    animation.start();
}

void UnlockButtonModel::setPressing(bool pressing)
{
    if (pressing == m_pressing)
        return;
    // Stored before the signal, here and in the setters below, so that a listener reading the
    // getter sees the new value.
    m_pressing = pressing;
    Q_EMIT isPressingLockChanged(pressing);
}

void UnlockButtonModel::setShakePhase(bool shakePhase)
{
    if (shakePhase == m_shakePhase)
        return;
    m_shakePhase = shakePhase;
    Q_EMIT shakePhaseChanged(shakePhase);
}

void UnlockButtonModel::setDidUnlock(bool didUnlock)
{
    if (didUnlock == m_didUnlock)
        return;
    m_didUnlock = didUnlock;
    Q_EMIT didUnlockChanged(didUnlock);
}

void UnlockButtonModel::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT unlockProgressChanged(progress);
}

void UnlockButtonModel::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Shared with opacity and rotation and without a value, so a listener has to read all three
    // again.
    Q_EMIT transformChanged();
}

void UnlockButtonModel::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    Q_EMIT transformChanged();
}

void UnlockButtonModel::setRotation(double rotation)
{
    if (rotation == m_rotation)
        return;
    m_rotation = rotation;
    Q_EMIT transformChanged();
}

} // namespace tessaly

#include "moc_UnlockButtonModel.cpp"
