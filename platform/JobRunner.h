#pragma once

#include <functional>
#include <memory>

namespace tessaly {

// Runs jobs one at a time, in the order they were started, off the thread
// that starts them: the work a service does beside the event loop (a
// note's sync and store, a file write) without ever running two of its
// jobs side by side. Tests hand in a ManualJobRunner and run each job when
// the case says, so that a job can take as long as the case needs on a
// manual clock.
class JobRunner {
public:
    virtual ~JobRunner() = default;

    // Runs `job` once, after every job started before it.
    virtual void start(std::function<void()> job) = 0;
    // Returns once every job started so far has ended.
    virtual void waitForDone() = 0;

    // Jobs on a thread of their own, which the runner's destruction waits
    // for.
    static std::unique_ptr<JobRunner> ownThread();
};

} // namespace tessaly
