#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>

namespace tessaly {

class Settings;

// The unlock-all-types button of the editor pane's toolbar: a press held for
// one second switches on every item type, multi-line blocks and inline
// formatting at once. 0.45 s after the hold completes it stores
// "disabledPrefixes" = "[]", "multiLineBlocksDisabled" = false and
// "inlineFormattingDisabled" = false, in that order; those writes happen even
// when the model is destroyed meanwhile (only its own resets are then lost).
//
// Input, in the view's pixels: press() starts the hold; release() or a move()
// more than maxMovement away from the press point before the hold completes
// cancels it, and the button returns to idle with no setting changed.
//
// What the view draws from the model (it decides nothing itself):
// - the button only while isShown(); tooltip and accessible name label();
// - our own "lock.open" icon while isActive(), else "lock", on the toolbar's
//   tinted card, drawn active while isActive() and dimmed otherwise;
// - the icon's colour: while isPressingLock() a QLinearGradient painted into
//   the icon's mask from its bottom edge (0) to its top edge (1) with the
//   stops accent at 0, accent at max(unlockProgress() - 0.05, 0), the primary
//   text colour at 0.4 opacity at unlockProgress() and the same at 1; else
//   the accent colour when didUnlock(), else the primary text colour;
// - scale() about the centre, then opacity(), then rotation() in degrees
//   (positive clockwise) about the centre.
// The model runs every animation of these values with Qt's animation classes;
// with reduceMotion() on, scale and opacity change at once and the icon does
// not rock, while the fill still rises over the hold.
//
// Main thread only.
class UnlockButtonModel : public QObject {
    Q_OBJECT
public:
    static constexpr double holdDuration = 1.0;
    static constexpr double unlockWriteDelay = 0.45;
    static constexpr double maxMovement = 10.0;
    static constexpr double rockAngle = 3.0;
    static constexpr double rockSwingDuration = 0.08;
    static constexpr double pressTransition = 0.2;
    static constexpr double unlockTransition = 0.4;

    // Reads and writes the settings of `settings`, which must outlive every
    // hold that completes (the delayed writes go to it).
    explicit UnlockButtonModel(Settings &settings, QObject *parent = nullptr);

    // Whether anything is left to unlock: multi-line blocks or inline
    // formatting switched off, or "disabledPrefixes" anything but an empty
    // JSON array (text that is no JSON array of strings counts as locked; the
    // names are not checked against the item types).
    static bool hasLockedTypes(const Settings &settings);
    bool hasLockedTypes() const { return hasLockedTypes(m_settings); }

    // hasLockedTypes() and the setting "showLockButton" (default true).
    // Follows every change of these settings.
    bool isShown() const { return m_shown; }

    // The desktop's reduce-motion wish, handed down by the view.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    bool isPressingLock() const { return m_pressing; }
    // The height of the fill, 0 to 1; rises linearly over the hold.
    double unlockProgress() const { return m_progress; }
    // The icon rocks while a press lasts (never under reduce motion).
    bool shakePhase() const { return m_shakePhase; }
    // The hold completed and the settings writes are pending.
    bool didUnlock() const { return m_didUnlock; }
    bool isActive() const { return m_pressing || m_didUnlock; }

    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }
    double rotation() const { return m_rotation; }

    static QString label() { return QStringLiteral("Unlock All Types"); }

public Q_SLOTS:
    // Ignored while the button is not shown, a press lasts, or an unlock is
    // pending (the icon is fading out; a new press could never complete).
    void press(QPointF position);
    void move(QPointF position);
    void release();

Q_SIGNALS:
    void shownChanged(bool shown);
    void isPressingLockChanged(bool pressing);
    void unlockProgressChanged(double progress);
    void shakePhaseChanged(bool shakePhase);
    void didUnlockChanged(bool didUnlock);
    // scale(), opacity() or rotation() moved.
    void transformChanged();

private:
    bool isShownBySettings() const;
    void updateShown();
    void complete();
    // Back to idle without completing.
    void cancel();
    // The job 0.45 s after completion; runs on even after `model` is gone.
    static void unlock(Settings &settings, UnlockButtonModel *model);

    void setPressing(bool pressing);
    void setShakePhase(bool shakePhase);
    void setDidUnlock(bool didUnlock);
    void setProgress(double progress);
    void setScale(double scale);
    void setOpacity(double opacity);
    void setRotation(double rotation);

    // Moves scale and opacity to the values the state asks for, animated
    // over `seconds` unless reduce motion is on; starts or stops the rocking.
    void updateAppearance(double seconds, QEasingCurve::Type easing);
    void animate(QVariantAnimation &animation, void (UnlockButtonModel::*set)(double), double from, double to,
                 double seconds, QEasingCurve::Type easing);

    Settings &m_settings;
    bool m_shown = false;
    bool m_reduceMotion = false;
    bool m_pressing = false;
    bool m_shakePhase = false;
    bool m_didUnlock = false;
    double m_progress = 0.0;
    double m_scale = 1.0;
    double m_opacity = 1.0;
    double m_rotation = 0.0;
    QPointF m_pressPosition;

    QTimer m_holdTimer;
    QVariantAnimation m_progressAnimation;
    QVariantAnimation m_scaleAnimation;
    QVariantAnimation m_opacityAnimation;
    // Runs 0 to 1 once per pair of swings (there and back), for ever.
    QVariantAnimation m_rockAnimation;
};

} // namespace tessaly
