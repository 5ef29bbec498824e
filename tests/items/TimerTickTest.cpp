/*
 * Checks that a shared tick runs just while its count of subscribers is above zero, and that a
 * running tick emits its signal.
 */
#include "items/TimerTick.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(TimerTickTest, OneTickRunsWhileAnyoneListens)
{
    TimerTick tick;
    EXPECT_FALSE(tick.isRunning());
    tick.subscribe();
    tick.subscribe();
    EXPECT_TRUE(tick.isRunning());
    tick.unsubscribe();
    EXPECT_TRUE(tick.isRunning());
    tick.unsubscribe();
    EXPECT_FALSE(tick.isRunning());
    // More cancellations than subscriptions do not count below zero.
    tick.unsubscribe();
    tick.subscribe();
    EXPECT_TRUE(tick.isRunning());
    EXPECT_EQ(tick.subscribers(), 1);

    QSignalSpy ticks(&tick, &TimerTick::ticked);
    // The interval changes while the tick is already running.
    tick.setInterval(1);
    EXPECT_TRUE(ticks.wait(10000));
}

} // namespace
