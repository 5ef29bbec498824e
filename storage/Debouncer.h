#pragma once

#include "platform/DelayScheduler.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace tessaly {

// Runs an action on the main thread a fixed delay after the last of a burst
// of requests: each request replaces the action waiting before it, so only
// the last action of the burst runs, `delay` seconds after that request.
//
// With a longest wait, a burst that never pauses for `delay` still runs: the
// waiting action runs at the latest `longestWait` seconds after the first
// request of the burst (the first one since the last run), and the next
// request starts a new burst. A store that waits for the typist to pause
// would otherwise wait as long as the typing lasts.
//
// A waiting job does not depend on the debouncer: when the debouncer (or its
// owner) goes away, the job still runs after its delay. Owners therefore give
// actions that hold them weakly (QPointer) and do nothing once they are gone.
// Before a window closes and at quit, owners call flush() so that a waiting
// save runs now instead of being lost with the process.
//
// The waits are the scheduler's: tests hand in a ManualDelayScheduler and
// step through a burst without waiting for it.
class Debouncer {
public:
    using Action = std::function<void()>;

    // No longest wait when `longestWait` is 0.
    explicit Debouncer(double delay, double longestWait = 0, const DelayScheduler &delays = DelayScheduler::system());
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    double delay() const { return m_delay; }
    double longestWait() const { return m_longestWait; }

    // Call on the main thread. Replaces the waiting action, if any, with
    // `action`, due `delay` from now (or at the burst's longest wait, when
    // that comes first). An action that is already running is not stopped.
    void debounce(Action action);
    // Runs the waiting job's action now, on the calling thread, instead of at
    // the end of its delay. Nothing happens when no job is waiting.
    void flush();
    // Drops the waiting job without running it.
    void cancel();
    bool isPending() const;

private:
    // One burst of requests. Its waits end with it: each checks that the
    // job still waits (and, for a delay, that no later request replaced it)
    // before it runs the action.
    struct Job {
        Action action;
        // The request whose delay runs the action.
        quint64 request = 0;
        // The context of the job's waits, deleted once it ran or was dropped.
        QPointer<QObject> waits;
    };
    // Takes the waiting job out, its waits ended.
    std::shared_ptr<Job> takePending();
    // Runs the job's action, once, unless it was dropped.
    static void run(Job &job);
    // Ends the job's waits.
    static void end(Job &job);

    const double m_delay;
    const double m_longestWait;
    const DelayScheduler &m_delays;
    std::shared_ptr<Job> m_pending;
};

} // namespace tessaly
