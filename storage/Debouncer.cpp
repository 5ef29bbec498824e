#include "Debouncer.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

std::chrono::milliseconds milliseconds(double seconds)
{
    return std::chrono::milliseconds(std::lround(std::max(0.0, seconds) * 1000.0));
}

} // namespace

Debouncer::Debouncer(double delay, double longestWait, const DelayScheduler &delays)
    : m_delay(delay)
    , m_longestWait(longestWait)
    , m_delays(delays)
{
}

void Debouncer::debounce(Action action)
{
    if (!isPending()) {
        // A new burst. Its waits belong to the job, not to the debouncer,
        // so a waiting job outlives the debouncer.
        m_pending = std::make_shared<Job>();
        m_pending->waits = new QObject;
        if (m_longestWait > 0) {
            m_delays.after(milliseconds(m_longestWait), m_pending->waits, [job = m_pending] { run(*job); });
        }
    }
    const std::shared_ptr<Job> job = m_pending;
    job->action = std::move(action);
    const quint64 request = ++job->request;
    m_delays.after(milliseconds(m_delay), job->waits, [job, request] {
        if (job->request == request)
            run(*job);
    });
}

void Debouncer::run(Job &job)
{
    Action action = std::move(job.action);
    job.action = nullptr;
    if (!action)
        return;
    end(job);
    action();
}

void Debouncer::end(Job &job)
{
    // Later, not now: the wait running may be one of the job's own.
    if (job.waits)
        job.waits->deleteLater();
    job.waits.clear();
}

std::shared_ptr<Debouncer::Job> Debouncer::takePending()
{
    std::shared_ptr<Job> job = std::move(m_pending);
    m_pending.reset();
    if (job)
        end(*job);
    return job;
}

void Debouncer::flush()
{
    if (const std::shared_ptr<Job> job = takePending())
        run(*job);
}

void Debouncer::cancel()
{
    if (const std::shared_ptr<Job> job = takePending())
        job->action = nullptr;
}

bool Debouncer::isPending() const { return m_pending && m_pending->action; }

} // namespace tessaly
