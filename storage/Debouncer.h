#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace tessaly {

// Runs an action on the main thread a fixed delay after the last of a burst
// of requests: each request cancels the job waiting before it, so only the
// last action of the burst runs, `delay` seconds after that request.
//
// A waiting job does not depend on the debouncer: when the debouncer (or its
// owner) goes away, the job still runs after its delay. Owners therefore give
// actions that hold them weakly (QPointer) and do nothing once they are gone.
// Before a window closes and at quit, owners call flush() so that a waiting
// save runs now instead of being lost with the process.
class Debouncer {
public:
    using Action = std::function<void()>;

    explicit Debouncer(double delay);
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    double delay() const { return m_delay; }

    // Call on the main thread. Cancels the waiting job, if any, and starts a
    // new one for `action`. An action that is already running is not stopped.
    void debounce(Action action);
    // Runs the waiting job's action now, on the calling thread, instead of at
    // the end of its delay. Nothing happens when no job is waiting.
    void flush();
    // Drops the waiting job without running it.
    void cancel();
    bool isPending() const;

private:
    struct Job {
        Action action;
        QPointer<QTimer> timer;
    };
    // Takes the waiting job out, stopping its timer.
    std::shared_ptr<Job> takePending();

    const double m_delay;
    std::shared_ptr<Job> m_pending;
};

} // namespace tessaly
