#include "Debouncer.h"

#include <cmath>

namespace tessaly {

Debouncer::Debouncer(double delay)
    : m_delay(delay)
{
}

void Debouncer::debounce(Action action)
{
    takePending();
    auto job = std::make_shared<Job>();
    job->action = std::move(action);
    // The timer belongs to the job, not to the debouncer, so a waiting job
    // outlives the debouncer; it deletes itself once it has fired.
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    job->timer = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, job] {
        timer->deleteLater();
        Action action = std::move(job->action);
        job->action = nullptr;
        if (action)
            action();
    });
    m_pending = job;
    timer->start(int(std::lround(std::max(0.0, m_delay) * 1000.0)));
}

std::shared_ptr<Debouncer::Job> Debouncer::takePending()
{
    std::shared_ptr<Job> job = std::move(m_pending);
    m_pending.reset();
    if (job && job->timer) {
        job->timer->stop();
        job->timer->deleteLater();
    }
    return job;
}

void Debouncer::flush()
{
    const std::shared_ptr<Job> job = takePending();
    if (job && job->action) {
        Action action = std::move(job->action);
        job->action = nullptr;
        action();
    }
}

void Debouncer::cancel() { takePending(); }

bool Debouncer::isPending() const { return m_pending && m_pending->action && m_pending->timer; }

} // namespace tessaly
