// The highlighter's own thread: answers come back to the asking thread, in
// order, dropped for receivers that are gone, and a stop in the middle of the
// library's load ends the worker cleanly.

#include "code/CodeHighlightService.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

TEST(CodeHighlightServiceTest, AnswersComeBackOnTheAskingThreadInOrder)
{
    CodeHighlightService service;
    QStringList order;
    std::optional<CodeHighlighter::Guess> guessed;
    std::optional<CodeHighlighter::Highlighted> highlighted;
    bool onMainThread = true;
    const QString code = QStringLiteral("def f(a):\n    return a + 1\n\nprint(f(2))");
    service.guess(code, nullptr, [&](const std::optional<CodeHighlighter::Guess> &guess) {
        order << QStringLiteral("guess");
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        guessed = guess;
    });
    service.highlight(code, QStringLiteral("python"), QStringLiteral("monokai"), nullptr,
                      [&](const std::optional<CodeHighlighter::Highlighted> &answer) {
                          order << QStringLiteral("highlight");
                          onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                          highlighted = answer;
                      });
    // Asked without waiting: nothing is answered within the call.
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(service.pendingCount(), 2);
    EXPECT_TRUE(service.isRunning());

    service.waitForAnswers();
    EXPECT_EQ(order, (QStringList{QStringLiteral("guess"), QStringLiteral("highlight")}));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(service.pendingCount(), 0);
    ASSERT_TRUE(guessed);
    EXPECT_EQ(guessed->language, QStringLiteral("python"));
    ASSERT_TRUE(highlighted);
    ASSERT_GT(highlighted->runs.size(), 1);
    EXPECT_EQ(highlighted->runs.last().start + highlighted->runs.last().length, code.size());
}

TEST(CodeHighlightServiceTest, AnswersForAReceiverThatIsGoneAreDropped)
{
    CodeHighlightService service;
    auto gone = std::make_unique<QObject>();
    QObject stays;
    QStringList called;
    const QString theme = QStringLiteral("monokai");
    service.highlight(QStringLiteral("ls"), std::nullopt, theme, gone.get(),
                      [&](const std::optional<CodeHighlighter::Highlighted> &) { called << QStringLiteral("gone"); });
    service.highlight(QStringLiteral("ls -la"), std::nullopt, theme, &stays,
                      [&](const std::optional<CodeHighlighter::Highlighted> &) { called << QStringLiteral("stays"); });
    gone.reset();
    service.waitForAnswers();
    EXPECT_EQ(called, QStringList{QStringLiteral("stays")});
}

// The program quits while the worker is still loading the library: the load
// is cut short, the worker ends, what was asked is never answered, and what
// is asked afterwards is answered with none.
TEST(CodeHighlightServiceTest, StoppingDuringTheLoadEndsTheWorkerCleanly)
{
    auto service = std::make_unique<CodeHighlightService>();
    bool answered = false;
    service->guess(QStringLiteral("int main() { return 0; }"), nullptr,
                   [&](const std::optional<CodeHighlighter::Guess> &) { answered = true; });
    ASSERT_TRUE(service->isRunning());
    // Well into the load (it takes a fifth of a second), though the test
    // holds whenever the stop comes.
    QThread::msleep(30);
    service->stop();
    EXPECT_FALSE(service->isRunning());
    EXPECT_EQ(service->pendingCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);

    std::optional<std::optional<CodeHighlighter::Guess>> late;
    service->guess(QStringLiteral("int main() { return 1; }"), nullptr,
                   [&](const std::optional<CodeHighlighter::Guess> &guess) { late = guess; });
    service->waitForAnswers();
    ASSERT_TRUE(late);
    EXPECT_FALSE(*late);
    EXPECT_FALSE(service->isRunning());

    // Destroyed with a load in progress, never stopped by hand.
    auto another = std::make_unique<CodeHighlightService>();
    another->start();
    another.reset();
    service.reset();
}

// Interrupted before its load, a highlighter never becomes available.
TEST(CodeHighlightServiceTest, AnInterruptedHighlighterDoesNotLoad)
{
    CodeHighlighter highlighter{CodeHighlighter::Deferred{}};
    highlighter.interrupt();
    EXPECT_FALSE(highlighter.load());
    EXPECT_FALSE(highlighter.isAvailable());
    EXPECT_FALSE(highlighter.highlightAuto(QStringLiteral("int main() { return 0; }")));
}

} // namespace
