#include "DelayScheduler.h"

#include <QTimer>

namespace tessaly {

namespace {
class SystemDelayScheduler final : public DelayScheduler {
public:
    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> task) const override
    {
        // Precise: the waits are whole seconds that callers count on, and a
        // coarse timer may be late by a twentieth of them.
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(task));
    }
};
} // namespace

const DelayScheduler &DelayScheduler::system()
{
    static const SystemDelayScheduler scheduler;
    return scheduler;
}

} // namespace tessaly
