#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace tessaly {

// Runs work after a wait. Services that wait seconds or minutes between
// steps (retries, back-offs) ask for their waits here instead of starting
// timers of their own, so that tests can hand in a ManualDelayScheduler and
// step through a two-minute timeline at once.
class DelayScheduler {
public:
    virtual ~DelayScheduler() = default;

    // Calls `task` once, `delay` from now, on the thread of `context`; never
    // when `context` is gone by then. Nothing cancels a wait.
    virtual void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> task) const = 0;

    // Real waits on the event loop of `context`'s thread.
    static const DelayScheduler &system();
};

} // namespace tessaly
