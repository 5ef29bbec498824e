// The debouncer's timing on the main thread, with generous tolerances: only
// the order of events and lower bounds are exact. Where a test shows that
// something does not run, it waits until a later timer has fired, so that
// a busy machine cannot end the wait before the timer under test was due.

#include "storage/Debouncer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>

#include "TimerWait.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tessaly;
using namespace std::chrono_literals;
using tessaly::test::waitPastTimersDueWithin;

namespace {

TEST(DebouncerTest, BurstRunsOnlyTheLastActionAfterTheQuietPeriod)
{
    Debouncer debouncer(0.5);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<int, qint64>> runs;
    std::vector<qint64> requests;
    bool onMain = false;
    auto request = [&](int n) {
        requests.push_back(clock.elapsed());
        debouncer.debounce([&, n] {
            runs.push_back({n, clock.elapsed()});
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    };
    // The requests come 150 ms apart while the event loop stands still, so
    // however busy the machine, no job can run inside the burst; a job that
    // the next request failed to cancel runs before the last one's.
    request(1);
    QThread::msleep(150);
    request(2);
    QThread::msleep(150);
    request(3);
    EXPECT_TRUE(debouncer.isPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.empty(); }, 10000));
    ASSERT_TRUE(waitPastTimersDueWithin(500ms)); // a second job would have run by now
    ASSERT_GE(requests[2] - requests[0], 300);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 3);
    EXPECT_GE(runs[0].second - requests[2], 495);
    EXPECT_LT(runs[0].second - requests[2], 2500);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(debouncer.isPending());
}

TEST(DebouncerTest, RequestDuringARunningActionDoesNotStopIt)
{
    Debouncer debouncer(0.05);
    std::vector<QString> events;
    debouncer.debounce([&] {
        events.push_back(QStringLiteral("first begins"));
        debouncer.debounce([&] { events.push_back(QStringLiteral("second")); });
        events.push_back(QStringLiteral("first ends"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, 10000));
    EXPECT_EQ(events, (std::vector<QString>{"first begins", "first ends", "second"}));
}

TEST(DebouncerTest, FlushRunsTheWaitingActionNowAndOnlyOnce)
{
    Debouncer debouncer(10.0);
    int runs = 0;
    debouncer.flush(); // nothing waiting: nothing happens
    debouncer.debounce([&] { ++runs; });
    debouncer.flush();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.isPending());
    debouncer.flush();
    EXPECT_EQ(runs, 1);

    Debouncer quick(0.05);
    quick.debounce([&] { ++runs; });
    quick.cancel();
    ASSERT_TRUE(waitPastTimersDueWithin(100ms));
    EXPECT_EQ(runs, 1) << "a cancelled job never runs";
}

TEST(DebouncerTest, WaitingJobOutlivesItsDebouncerAndFindsItsOwnerGone)
{
    int ranWithOwner = 0, ranWithoutOwner = 0;
    auto owner = std::make_unique<QObject>();
    {
        Debouncer debouncer(0.05);
        QPointer<QObject> weak = owner.get();
        debouncer.debounce([&, weak] { ++(weak ? ranWithOwner : ranWithoutOwner); });
    }
    owner.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranWithOwner + ranWithoutOwner > 0; }, 10000));
    EXPECT_EQ(ranWithoutOwner, 1);
    EXPECT_EQ(ranWithOwner, 0);
}

TEST(DebouncerTest, TwoDebouncersAreIndependent)
{
    // Delays far apart: the order cannot hang on a pause between the calls.
    Debouncer fast(0.05), slow(1.0);
    std::vector<QString> order;
    slow.debounce([&] { order.push_back(QStringLiteral("slow")); });
    fast.debounce([&] { order.push_back(QStringLiteral("fast")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 10000));
    EXPECT_EQ(order, (std::vector<QString>{"fast", "slow"}));
}

} // namespace
