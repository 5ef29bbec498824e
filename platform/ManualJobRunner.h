#pragma once

#include "JobRunner.h"

#include <QList>

namespace tessaly {

// Jobs that run only when a test says so, on the test's own thread: with a
// ManualDelayScheduler, a job takes exactly as long on the manual clock as
// the case lets time pass before runNext(). waitForDone() runs every job
// still waiting, as a wait for a real thread would see them end. For tests;
// one thread only.
class ManualJobRunner final : public JobRunner {
public:
    void start(std::function<void()> job) override { m_jobs.append(std::move(job)); }
    void waitForDone() override
    {
        while (runNext()) {
        }
    }

    // Jobs started and not yet run.
    qsizetype pending() const { return m_jobs.size(); }
    // Runs the earliest job waiting; false when none waits.
    bool runNext()
    {
        if (m_jobs.isEmpty())
            return false;
        const std::function<void()> job = m_jobs.takeFirst();
        job();
        return true;
    }
    // The earliest job waiting, taken off the list for the caller to run
    // (on a thread of its own, as a runner's thread would); none when none
    // waits.
    std::function<void()> takeNext() { return m_jobs.isEmpty() ? std::function<void()>() : m_jobs.takeFirst(); }

private:
    QList<std::function<void()>> m_jobs;
};

} // namespace tessaly
