#include "chrome/FlashReset.h"

#include <QTest>

#include "TimerWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace tessaly;
using namespace std::chrono_literals;

namespace {

// The flag as a view would hold it, and how often it was cleared.
struct Flag {
    bool on = true;
    int clears = 0;
    std::function<void()> clearer()
    {
        return [this] {
            on = false;
            ++clears;
        };
    }
};

TEST(FlashReset, ClearsTheFlagOnceAfterItsDelay)
{
    QObject owner;
    Flag flag;
    resetFlashAfterDelay(&owner, 5, flag.clearer());
    EXPECT_TRUE(flag.on);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flag.on; }, 10000));
    ASSERT_TRUE(test::waitPastTimersDueWithin(20ms));
    EXPECT_EQ(flag.clears, 1);
    EXPECT_TRUE(owner.findChildren<FlashReset *>().isEmpty());
}

TEST(FlashReset, CancelledOrDeletedItClearsAtOnce)
{
    QObject owner;
    Flag cancelled;
    resetFlashAfterDelay(&owner, 60000, cancelled.clearer())->cancel();
    EXPECT_FALSE(cancelled.on);
    Flag deleted;
    delete resetFlashAfterDelay(&owner, 60000, deleted.clearer());
    EXPECT_FALSE(deleted.on);
    EXPECT_EQ(cancelled.clears + deleted.clears, 2);
}

// Every flash starts its own reset; none cancels another.
TEST(FlashReset, ResetsAreIndependent)
{
    QObject owner;
    Flag first;
    Flag second;
    resetFlashAfterDelay(&owner, 5, first.clearer());
    resetFlashAfterDelay(&owner, 10, second.clearer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.on && !second.on; }, 10000));
    EXPECT_EQ(first.clears, 1);
    EXPECT_EQ(second.clears, 1);
}

// The flag goes with its owner: nothing is cleared after the owner is gone.
TEST(FlashReset, OwnerGoneNothingTouched)
{
    auto owner = std::make_unique<QObject>();
    Flag flag;
    resetFlashAfterDelay(owner.get(), 5, flag.clearer());
    owner.reset();
    ASSERT_TRUE(test::waitPastTimersDueWithin(20ms)); // the reset would have fired by now
    EXPECT_EQ(flag.clears, 0);
}

} // namespace
