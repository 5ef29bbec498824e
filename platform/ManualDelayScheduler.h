#pragma once

#include "DelayScheduler.h"
#include "ManualClock.h"

#include <QList>
#include <QPointer>

#include <algorithm>

namespace tessaly {

// Waits that end only when a test moves time on, together with a
// ManualClock: advance() moves the clock and runs each wait that falls due
// on the way at its own moment, in order, so that the clock reads the due
// time while the task runs. For tests; main thread only.
class ManualDelayScheduler final : public DelayScheduler {
public:
    explicit ManualDelayScheduler(ManualClock &clock) : m_clock(clock) {}

    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> task) const override
    {
        m_waits.append(Wait{m_clock.now().addMSecs(delay.count()), m_next++, context, std::move(task)});
    }

    // Waits not yet run (those whose context is gone included).
    qsizetype pending() const { return m_waits.size(); }
    // The seconds from now to the earliest pending wait; -1 without one.
    double secondsToNext() const
    {
        if (m_waits.isEmpty())
            return -1;
        return double(m_clock.now().msecsTo(earliest()->due)) / 1000.0;
    }

    // Moves the clock on by `seconds`, running every wait due by then,
    // also those that the tasks run on the way ask for.
    void advance(double seconds)
    {
        const QDateTime end = m_clock.now().addMSecs(qint64(seconds * 1000.0));
        while (!m_waits.isEmpty() && earliest()->due <= end) {
            const Wait wait = *earliest();
            m_waits.erase(earliest());
            if (wait.due > m_clock.now())
                m_clock.set(wait.due);
            if (wait.context)
                wait.task();
        }
        m_clock.set(end);
    }

private:
    struct Wait {
        QDateTime due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> task;
    };

    QList<Wait>::iterator earliest() const
    {
        return std::min_element(m_waits.begin(), m_waits.end(), [](const Wait &a, const Wait &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
    }

    ManualClock &m_clock;
    mutable QList<Wait> m_waits;
    mutable quint64 m_next = 0;
};

} // namespace tessaly
