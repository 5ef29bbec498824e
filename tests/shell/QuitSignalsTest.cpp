/*
 * Raises real termination signals in the test process and checks that the quit callback runs
 * later, from the event loop. It also checks that the old handlers return and that a second object
 * stays inactive beside the first.
 */
#include "shell/QuitSignals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessaly;

namespace {

using Handler = void (*)(int);

Handler currentHandler(int signal)
{
    // Passing no new action only queries the handler.
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(QuitSignalsTest, EachSignalQuitsThroughTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const Handler before = currentHandler(signal);
        int quits = 0;
        {
            QuitSignals quitSignals([&quits] { ++quits; });
            ASSERT_TRUE(quitSignals.isActive());
            QSignalSpy requested(&quitSignals, &QuitSignals::quitRequested);
            // raise() returns after the handler has run, so no quit may have happened yet.
            ASSERT_EQ(::raise(signal), 0);
            // The handler itself does nothing but note the signal.
            EXPECT_EQ(quits, 0);
            ASSERT_TRUE(requested.wait(30000));
            EXPECT_EQ(requested.first().at(0).toInt(), signal);
            EXPECT_EQ(quits, 1);
        }
        // The inner scope has destroyed the object, which must restore the handler.
        EXPECT_EQ(currentHandler(signal), before);
    }
}

TEST(QuitSignalsTest, OneAtATime)
{
    QuitSignals first([] {});
    QuitSignals second([] {});
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
}

} // namespace
