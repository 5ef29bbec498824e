#pragma once

// Waiting for a thread's timers without betting on how soon a busy machine
// gets round to the event loop.

#include <QTest>
#include <QTimer>

#include <chrono>

namespace tessaly::test {

// Runs the event loop until every timer of this thread that was started
// before the call and is due within `span` from now has fired. A thread
// fires its due timers in the order they come due, so a marker timer set
// now for a little past `span` fires after all of them, however late the
// loop runs. A coarse timer may come up to 5% late: the marker allows for
// that. Returns false only when even the marker did not fire within
// `patience` past its time.
inline bool waitPastTimersDueWithin(std::chrono::milliseconds span,
                                    std::chrono::milliseconds patience = std::chrono::seconds(30))
{
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    QObject::connect(&marker, &QTimer::timeout, &marker, [&fired] { fired = true; });
    marker.start(span + span / 10 + std::chrono::milliseconds(5));
    return QTest::qWaitFor([&fired] { return fired; }, int((marker.intervalAsDuration() + patience).count()));
}

} // namespace tessaly::test
