// Giving the heap's free pages back once the editor is quiet.

#include "editor/IdleHeapRelease.h"

#include <QTest>
#include <QThreadPool>

#include "TimerWait.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

using namespace tessaly;

namespace {

constexpr double shortDelay = 0.02;

TEST(IdleHeapReleaseTest, ABurstOfWorkReleasesOnceAfterIt)
{
    int releases = 0;
    IdleHeapRelease release(shortDelay, [&] { ++releases; });
    release.workEnded();
    release.workEnded();
    release.workEnded();
    EXPECT_TRUE(release.isPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !release.isPending(); }, 10000));
    EXPECT_EQ(releases, 1);

    // Work after a release arms the next one.
    release.workEnded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !release.isPending(); }, 10000));
    EXPECT_EQ(releases, 2);
}

TEST(IdleHeapReleaseTest, NothingRunsOnceTheOwnerIsGone)
{
    int releases = 0;
    {
        IdleHeapRelease release(shortDelay, [&] { ++releases; });
        release.workEnded();
    }
    ASSERT_TRUE(test::waitPastTimersDueWithin(std::chrono::milliseconds(int(shortDelay * 1000) * 5)));
    EXPECT_EQ(releases, 0);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
long residentBytes()
{
    long size = 0;
    long resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// A block of a few megabytes, the size of a long note's item list, is taken
// from the heap rather than from a region mapped for it alone.
TEST(IdleHeapReleaseTest, LargeBlocksComeFromTheHeap)
{
    IdleHeapRelease::keepLargeBlocksInHeap();
    const size_t mappedBefore = mallinfo2().hblkhd;
    constexpr size_t size = 24 * 1024 * 1024;
    void *block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(block);
}

// The shape the editor leaves behind: large blocks freed between small ones
// that stay, so that no free block borders the top of the heap and glibc
// keeps every page of them.
TEST(IdleHeapReleaseTest, FreePagesBetweenLiveBlocksGoBackToTheSystem)
{
    struct Case {
        const char *name;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"on the calling thread", IdleHeapRelease::releaseFreeHeap},
        {"on the pool",
         [] {
             IdleHeapRelease::releaseFreeHeapInBackground();
             QThreadPool::globalInstance()->waitForDone();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        constexpr size_t blockSize = 16 * 1024;
        constexpr int blocks = 1024; // 16 MB
        std::vector<void *> large;
        std::vector<void *> pins;
        for (int i = 0; i < blocks; ++i) {
            large.push_back(std::malloc(blockSize));
            std::memset(large.back(), 1, blockSize);
            pins.push_back(std::malloc(64));
        }
        for (void *block : large)
            std::free(block);
        const long held = residentBytes();
        ASSERT_GT(held, 0);

        c.release();
        const long released = held - residentBytes();
        // Each free block loses its whole pages, about three quarters of it.
        EXPECT_GT(released, long(blocks * blockSize / 2));

        for (void *pin : pins)
            std::free(pin);
    }
}
#endif

} // namespace
