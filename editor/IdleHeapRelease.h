#pragma once

#include "storage/Debouncer.h"

#include <functional>

namespace tessaly {

// Gives the heap's free pages back to the system once the editor has been
// quiet for a while.
//
// Each edit of a long note builds and drops lists of thousands of items (the
// sync's items, the stored rows read back, the rendered sections). The C
// library keeps the pages they freed for later allocations, and because they
// lie between blocks that stay, it never returns them by itself: the resident
// size of a window with a 5,000-line note crept up by several megabytes over
// a thousand typed edits, most of it free memory the heap kept.
//
// Trimming walks every free block of the heap and took 15-57 ms with a
// 5,000-line note open on a loaded machine, so it runs once the typing has
// paused, never between keystrokes, and on a pool thread: the main thread
// waits for it only if it allocates while the walk holds the heap's lock.
//
// Main thread only.
class IdleHeapRelease {
public:
    using Release = std::function<void()>;

    static constexpr double quietDelay = 2.0;

    explicit IdleHeapRelease(double delay = quietDelay, Release release = releaseFreeHeapInBackground);
    ~IdleHeapRelease();
    IdleHeapRelease(const IdleHeapRelease &) = delete;
    IdleHeapRelease &operator=(const IdleHeapRelease &) = delete;

    // Work that freed memory has ended: releases once `delay` seconds pass
    // without another call. Nothing runs after this object is gone.
    void workEnded();
    bool isPending() const { return m_debouncer.isPending(); }

    // Hands every free page of the C library's heap back to the system, where
    // the library can (glibc); elsewhere does nothing.
    static void releaseFreeHeap();
    // The same on the global thread pool; does nothing while a release
    // started earlier is still running.
    static void releaseFreeHeapInBackground();

    // Blocks of up to 32 MB come from the heap, and freeing does not shrink
    // it; glibc's own rule maps a fresh region for every block over a few
    // megabytes and unmaps it when freed. A sync of a note of 200,000 lines
    // builds and drops lists of that size, and touching their fresh pages
    // for every edit cost a third of a key press. The pages come back to the
    // system in the release once the typing paused. Once, before threads
    // start; elsewhere than glibc does nothing.
    static void keepLargeBlocksInHeap();

private:
    Debouncer m_debouncer;
    Release m_release;
};

} // namespace tessaly
