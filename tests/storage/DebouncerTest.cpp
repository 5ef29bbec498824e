// The debouncer's timing on the main thread: only the order of events and
// lower bounds are checked, never how soon the loop got round to a timer.
// Where a test shows that something ran, or did not, by a moment, it waits
// until a later timer has fired, so that a busy machine cannot end the wait
// before the timer under test was due.

#include "storage/Debouncer.h"

#include "platform/ManualDelayScheduler.h"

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
    // Every timer due within the quiet period has fired once this wait ends,
    // however late the loop gets to them: the last request's job, and any
    // job an earlier request left behind.
    ASSERT_TRUE(waitPastTimersDueWithin(500ms));
    ASSERT_GE(requests[2] - requests[0], 300);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 3);
    EXPECT_GE(runs[0].second - requests[2], 495);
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

// A burst on a scheduler that moves only when told: each case's requests
// at their moments (milliseconds from the start), and the runs they must
// give, each as the moment it ran and the request whose action it ran.
TEST(DebouncerTest, ARunComesAfterThePauseOrAtTheLongestWaitOfABurst)
{
    struct Run {
        qint64 at;
        qint64 request;
        bool operator==(const Run &) const = default;
    };
    const auto everyFrom = [](qint64 first, qint64 step, qint64 last) {
        std::vector<qint64> moments;
        for (qint64 at = first; at <= last; at += step)
            moments.push_back(at);
        return moments;
    };
    const struct {
        const char *name;
        double longestWait;
        std::vector<qint64> requests;
        std::vector<Run> runs;
    } cases[] = {
        {"pauses: one run after each", 1.0, {0, 100, 500}, {{300, 100}, {700, 500}}},
        // Steady requests 150 ms apart never pause for 200 ms: each burst
        // runs at its longest wait, the next request opening the next one,
        // and the last runs after the pause at the end.
        {"no pause: a run each longest wait", 1.0, everyFrom(0, 150, 2400), {{1000, 900}, {2050, 1950}, {2600, 2400}}},
        {"no pause, no longest wait: one run at the end", 0, everyFrom(0, 150, 2400), {{2600, 2400}}},
        // The longest wait counts from the first request after a run.
        {"a pause starts the next burst", 1.0, {0, 150, 300, 450, 600, 850, 1000, 1150, 1300, 1450, 1600, 1750, 1900},
         {{800, 600}, {1850, 1750}, {2100, 1900}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ManualDelayScheduler delays(clock);
        const QDateTime start = clock.now();
        const auto now = [&] { return start.msecsTo(clock.now()); };
        Debouncer debouncer(0.2, c.longestWait, delays);
        std::vector<Run> runs;
        for (const qint64 at : c.requests) {
            delays.advance(double(at - now()) / 1000.0);
            debouncer.debounce([&runs, &now, at] { runs.push_back({now(), at}); });
            EXPECT_TRUE(debouncer.isPending());
        }
        delays.advance(10.0);
        EXPECT_EQ(runs, c.runs);
        EXPECT_FALSE(debouncer.isPending());
    }
}

// A flush or a cancel ends the burst: its longest wait does not run a later
// request early.
TEST(DebouncerTest, AFlushOrCancelEndsTheBurstItsLongestWaitWith)
{
    for (const bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flush" : "cancel");
        ManualClock clock;
        ManualDelayScheduler delays(clock);
        Debouncer debouncer(0.2, 1.0, delays);
        QStringList ran;
        debouncer.debounce([&] { ran << QStringLiteral("first"); });
        delays.advance(0.1);
        flush ? debouncer.flush() : debouncer.cancel();
        delays.advance(0.8);
        debouncer.debounce([&] { ran << QStringLiteral("second"); });
        // The first burst's longest wait comes due here.
        delays.advance(0.15);
        EXPECT_TRUE(debouncer.isPending());
        delays.advance(0.1);
        const QStringList expected = flush ? QStringList{"first", "second"} : QStringList{"second"};
        EXPECT_EQ(ran, expected);
    }
}

} // namespace
