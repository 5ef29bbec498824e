/*
 * Holds a settable time behind a mutex, so that a test can move it while other threads read it.
 */
#pragma once

#include "Clock.h"

#include <QMutex>

namespace tessaly {

// A clock that only moves when told to; for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start)) {}

    QDateTime now() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_now;
    }
    void set(const QDateTime &time)
    {
        QMutexLocker lock(&m_mutex);
        m_now = time;
    }
    void advance(double seconds)
    {
        QMutexLocker lock(&m_mutex);
        // Fractions of a millisecond are dropped: 0.25 adds 250 ms, 0.0015 adds 1 ms.
        m_now = m_now.addMSecs(qint64(seconds * 1000.0));
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};

} // namespace tessaly
