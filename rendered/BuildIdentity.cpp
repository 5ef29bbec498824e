#include "BuildIdentity.h"

#include <atomic>

namespace tessaly {

quint64 BuildIdentity::draw()
{
    // Builds run on the main thread and on workers at once.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tessaly
