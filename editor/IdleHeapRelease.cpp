#include "IdleHeapRelease.h"

#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaly {

IdleHeapRelease::IdleHeapRelease(double delay, Release release)
    : m_debouncer(delay)
    , m_release(std::move(release))
{
}

// A waiting job outlives its debouncer; this one must not run the release of
// an owner that is gone.
IdleHeapRelease::~IdleHeapRelease() { m_debouncer.cancel(); }

void IdleHeapRelease::workEnded()
{
    m_debouncer.debounce([this] { m_release(); });
}

void IdleHeapRelease::releaseFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void IdleHeapRelease::keepLargeBlocksInHeap()
{
#if defined(__GLIBC__)
    // The largest threshold glibc takes on 64-bit systems.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

void IdleHeapRelease::releaseFreeHeapInBackground()
{
    // One walk at a time: windows that pause together share it.
    static std::atomic<bool> running{false};
    if (running.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        releaseFreeHeap();
        running = false;
    });
}

} // namespace tessaly
