#pragma once

#include <QObject>
#include <QTimer>

namespace tessaly {

// The one clock tick that every timer on screen redraws on: a single 1 Hz
// timer that runs only while some view is subscribed, instead of one timer
// per view. The interval can be shortened, and tick() called directly, by
// tests.
//
// Main thread only.
class TimerTick : public QObject {
    Q_OBJECT
public:
    explicit TimerTick(QObject *parent = nullptr);

    // Counted: the tick runs while there are more subscriptions than
    // cancellations.
    void subscribe();
    void unsubscribe();
    int subscribers() const { return m_subscribers; }
    bool isRunning() const { return m_timer.isActive(); }

    void setInterval(int ms) { m_timer.setInterval(ms); }
    // Emits ticked() now.
    void tick() { Q_EMIT ticked(); }

Q_SIGNALS:
    void ticked();

private:
    QTimer m_timer;
    int m_subscribers = 0;
};

} // namespace tessaly
