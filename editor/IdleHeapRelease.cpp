#include "IdleHeapRelease.h"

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

} // namespace tessaly
