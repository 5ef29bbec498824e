/*
 * Keeps one timer running while the subscriber count is above zero.
 */
#include "TimerTick.h"

namespace tessaly {

TimerTick::TimerTick(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TimerTick::tick);
}

void TimerTick::subscribe()
{
    if (m_subscribers++ == 0)
        m_timer.start();
}

void TimerTick::unsubscribe()
{
    // An unmatched cancellation is ignored, so the count cannot drop below zero.
    if (m_subscribers == 0)
        return;
    if (--m_subscribers == 0)
        m_timer.stop();
}

} // namespace tessaly

#include "moc_TimerTick.cpp"
