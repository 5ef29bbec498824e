#include "JobRunner.h"

#include <QThreadPool>

namespace tessaly {

namespace {
class ThreadJobRunner final : public JobRunner {
public:
    // One thread: the jobs never run side by side, and in order.
    ThreadJobRunner() { m_pool.setMaxThreadCount(1); }
    ~ThreadJobRunner() override { m_pool.waitForDone(); }

    void start(std::function<void()> job) override { m_pool.start(std::move(job)); }
    void waitForDone() override { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};
} // namespace

std::unique_ptr<JobRunner> JobRunner::ownThread() { return std::make_unique<ThreadJobRunner>(); }

} // namespace tessaly
