// When math lines are evaluated again, which quotes they use, and what they
// show for each result.

#include "items/MathPresentation.h"
#include "items/MathViewModel.h"
#include "items/QuoteFreshness.h"
#include "platform/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// A stock service as far as the math views see it.
struct FakeQuotes {
    ManualClock clock;
    QuoteTable quotes;
    // Feeds the count that lengthens a quote's interval. A ticker without an entry reads as 0.
    QHash<QString, qint64> unchanged;
    // One set for each call, oldest first. Asking only records the tickers; no quote arrives until
    // a test adds it.
    QList<QSet<QString>> requests;

    MathViewModel::Sources sources()
    {
        // The functions hold a pointer to this object, so it must outlive the models made from it
        // and must not move. They read its fields at each call, which lets a test change quotes or
        // the clock after a model is built.
        return {[this] { return quotes; }, [this](const QString &ticker) { return unchanged.value(ticker); },
                [this](const QSet<QString> &tickers) { requests.append(tickers); }, [this] { return clock.now(); }};
    }

    // Stores a price as if fetched ageSeconds before the clock's present time, replacing an
    // earlier one for the ticker. Models are not told: a test has to call quotesChanged itself.
    void quote(const QString &ticker, double price, double ageSeconds)
    {
        quotes.insert(ticker, CachedQuote{price, std::nullopt, std::nullopt,
                                          clock.now().addMSecs(-qint64(ageSeconds * 1000))});
    }
};

TEST(QuoteFreshnessTest, AQuoteIsFreshForAnIntervalThatDoublesWhileThePriceStands)
{
    struct Case {
        qint64 unchanged;
        double age;
        bool fresh;
    };
    // The interval is 60 seconds, doubled for each unchanged count and capped at 600. A count of 3
    // gives 480, so an age of 479.9 is fresh and 480 is not; a count of 4 would give 960 and is
    // cut to 600. The huge count must not overflow, a negative one still leaves 59 seconds fresh,
    // and a quote dated in the future is fresh.
    const Case cases[] = {
        {0, 59, true},    {0, 59.999, true}, {0, 60, false}, {1, 119, true},  {1, 120, false},
        {3, 479.9, true}, {3, 480, false},   {4, 599, true}, {4, 600, false}, {40, 599, true},
        {4000, 600, false}, {-3, 59, true},  {0, -5, true},
    };
    ManualClock clock;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.unchanged) + " at " + std::to_string(c.age));
        const CachedQuote quote{1, std::nullopt, std::nullopt, clock.now().addMSecs(-qint64(c.age * 1000))};
        EXPECT_EQ(QuoteFreshness::isFresh(quote, c.unchanged, clock.now()), c.fresh);
    }
    EXPECT_EQ(QuoteFreshness::interval(2), 240);
    // A default quote is stale even at the lowest count, so an empty entry cannot pass for a
    // price.
    EXPECT_FALSE(QuoteFreshness::isFresh(CachedQuote{}, 0, clock.now()));
}

TEST(MathViewModelTest, FreshQuotesBecomeVariablesAndOthersLeaveThePriceUnavailable)
{
    FakeQuotes service;
    service.quote(QStringLiteral("AAPL"), 10, 59);
    service.quote(QStringLiteral("MSFT"), 20, 60);
    service.quote(QStringLiteral("BRK.B"), 30, 200);
    // Two unchanged counts stretch the interval to 240 seconds. Without this line the age of 200
    // would be past the basic 60, and "$AAPL + $brk.b" would give an error instead of 40.
    service.unchanged.insert(QStringLiteral("BRK.B"), 2);

    struct Case {
        const char *line;
        MathEvaluator::Result result;
    };
    const Case cases[] = {
        {"$aapl * 2", MathEvaluator::Result::makeValue(20)},
        {"$AAPL + $brk.b", MathEvaluator::Result::makeValue(40)},
        {"$msft + 1", MathEvaluator::Result::makeError(QStringLiteral("Price unavailable: $msft"))},
        {"$goog", MathEvaluator::Result::makeError(QStringLiteral("Price unavailable: $goog"))},
        {"2 + pi - pi", MathEvaluator::Result::makeValue(2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A new model for each line, so no result or ticker carries over from the row before.
        MathViewModel model(MathViewModel::Mode::item, service.sources());
        // Cleared after construction, so the single request counted below is the one setLines
        // causes.
        service.requests.clear();
        model.setLines({QString::fromUtf8(c.line)});
        ASSERT_TRUE(model.itemResult());
        EXPECT_EQ(*model.itemResult(), c.result);
        // Every evaluation asks for the tickers named, also for none.
        ASSERT_EQ(service.requests.size(), 1);
        EXPECT_EQ(service.requests.first(), model.tickers());
    }
}

TEST(MathViewModelTest, OnlyTheLinesTheirQuotesOrTheSettingsEvaluateAgain)
{
    FakeQuotes service;
    service.quote(QStringLiteral("AAPL"), 10, 0);
    MathViewModel named(MathViewModel::Mode::item, service.sources());
    MathViewModel plain(MathViewModel::Mode::item, service.sources());
    named.setLines({QStringLiteral("$aapl * 2")});
    plain.setLines({QStringLiteral("1 + 1")});
    ASSERT_EQ(named.evaluationCount(), 1);

    // None of these four calls may evaluate: the lines are the same, MSFT is not named, and the
    // plain model names no ticker, so neither prices nor time can alter its result.
    named.setLines({QStringLiteral("$aapl * 2")});
    named.quotesChanged({QStringLiteral("MSFT")});
    plain.quotesChanged({QStringLiteral("AAPL")});
    plain.clockMoved();
    EXPECT_EQ(named.evaluationCount(), 1);
    EXPECT_EQ(plain.evaluationCount(), 1);

    service.quote(QStringLiteral("AAPL"), 11, 0);
    // One named ticker among those changed is enough, and the whole set costs one evaluation.
    named.quotesChanged({QStringLiteral("MSFT"), QStringLiteral("AAPL")});
    EXPECT_EQ(named.evaluationCount(), 2);
    EXPECT_EQ(*named.itemResult(), MathEvaluator::Result::makeValue(22));

    // Time alone changes nothing until the clock is said to have moved.
    service.clock.advance(60);
    // The quote is now exactly 60 seconds old and so already stale, yet the model still returns
    // its stored 22. Only clockMoved makes it look at the age again.
    EXPECT_EQ(*named.itemResult(), MathEvaluator::Result::makeValue(22));
    named.clockMoved();
    EXPECT_EQ(named.itemResult()->kind, MathEvaluator::Result::Kind::error);

    // A direct call evaluates even though nothing has changed since the last one.
    named.evaluate();
    named.setLines({QStringLiteral("$aapl * 3")});
    // Counted from the start: the first setLines, the AAPL quote, clockMoved, evaluate and the new
    // lines make five.
    EXPECT_EQ(named.evaluationCount(), 5);
}

TEST(MathViewModelTest, ABlockCarriesItsAssignmentsAndAsksAgainWhileShown)
{
    FakeQuotes service;
    service.quote(QStringLiteral("AAPL"), 5, 0);
    MathViewModel block(MathViewModel::Mode::block, service.sources());
    // Lines run from top to bottom with shared variables: x is 3 for the two lines after it, which
    // give 3 * 2 = 6 and 5 + 3 = 8.
    block.setLines({QStringLiteral("x = 3"), QStringLiteral("x * 2"), QStringLiteral("$aapl + x")});
    ASSERT_EQ(block.blockResults().size(), 3);
    EXPECT_EQ(block.blockResults().at(0).kind, MathEvaluator::BlockLineResult::Kind::assignment);
    EXPECT_EQ(block.blockResults().at(1).value, 6);
    EXPECT_EQ(block.blockResults().at(2).value, 8);

    // Drops what setLines asked for, so the first entry below comes from showing the block.
    service.requests.clear();
    block.setRefreshInterval(1);
    block.setShown(true);
    // The first request goes out at once.
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests.first(), QSet<QString>{QStringLiteral("AAPL")});
    // Later edits do not change what this showing asks for.
    block.setLines({QStringLiteral("$msft")});
    QElapsedTimer waited;
    waited.start();
    // Repeats need a running event loop, which a plain test lacks, so events are pumped here by
    // hand. This waits in real time, as the manual clock stands still; five seconds is the limit,
    // after which the assertion below fails instead of the test hanging.
    while (service.requests.size() < 5 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_GE(service.requests.size(), 5);
    // Only the last request is compared, since the edit's own evaluation can put one for MSFT
    // among them.
    EXPECT_EQ(service.requests.last(), QSet<QString>{QStringLiteral("AAPL")});
    block.setShown(false);
    EXPECT_FALSE(block.isRefreshing());

    // A block that names no ticker does not repeat its request.
    MathViewModel quiet(MathViewModel::Mode::block, service.sources());
    quiet.setLines({QStringLiteral("1 + 1")});
    // Showing is what started the repeats for the block above, so here the missing ticker alone
    // accounts for there being none.
    quiet.setShown(true);
    EXPECT_FALSE(quiet.isRefreshing());
    // An item has no repeated request.
    MathViewModel item(MathViewModel::Mode::item, service.sources());
    item.setLines({QStringLiteral("$aapl")});
    item.setShown(true);
    EXPECT_FALSE(item.isRefreshing());
}

// Passed to item and blockLine, which take the text of their numbers from the caller. The expected
// strings therefore depend on MathEvaluator::format as well.
QString plainNumber(double value)
{
    return MathEvaluator::format(value);
}

// Adds no separators: spaces, brackets and the equals sign are already in the runs, so a missing
// or doubled space shows up in the comparison.
QString joined(const MathPresentation::Line &line)
{
    QString text;
    for (const MathPresentation::Run &run : line.runs)
        text += run.text;
    return text;
}

TEST(MathPresentationTest, ItemsShowExpressionAndResultAndBlockLinesOnlyWhatTheyProduced)
{
    using Result = MathEvaluator::Result;
    using BlockResult = MathEvaluator::BlockLineResult;
    // The spoken label differs from the shown text in two ways: an item starts with "Math: ", and
    // an error follows ", error: " where the screen has brackets.
    struct Case {
        const char *shown;
        const char *label;
        MathPresentation::Line line;
    };
    const QString expression = QStringLiteral("$aapl * 2");
    BlockResult assignment;
    assignment.kind = BlockResult::Kind::assignment;
    assignment.name = QStringLiteral("x");
    assignment.value = 3;
    // Carries both sides of a conversion. A block line shows only the target, "d = 3.1 mi", while
    // an item shows "5 km = 3.1 mi" in place of the typed "5 km to mi".
    BlockResult converted;
    converted.kind = BlockResult::Kind::assignmentConverted;
    converted.name = QStringLiteral("d");
    converted.value = 5;
    converted.fromUnit = QStringLiteral("km");
    converted.toValue = 3.1;
    converted.toUnit = QStringLiteral("mi");
    BlockResult value;
    value.kind = BlockResult::Kind::expression;
    value.value = 6;
    // The copy keeps the name d, so this also checks that the kind decides: an expression shows
    // "3.1 mi" and ignores the name.
    BlockResult convertedValue = converted;
    convertedValue.kind = BlockResult::Kind::expressionConverted;
    BlockResult failed;
    failed.kind = BlockResult::Kind::error;
    // With no result to show, a failed line falls back on its raw text, followed by the message.
    failed.raw = QStringLiteral("y +");
    failed.message = QStringLiteral("Unexpected end");
    const Case cases[] = {
        {"$aapl * 2 = 20", "Math: $aapl * 2 = 20", MathPresentation::item(expression, Result::makeValue(20), plainNumber)},
        {"5 km = 3.1 mi", "Math: 5 km = 3.1 mi",
         MathPresentation::item(QStringLiteral("5 km to mi"), Result::makeConverted(5, QStringLiteral("km"), 3.1, QStringLiteral("mi")), plainNumber)},
        {"$aapl * 2 (Price unavailable: $aapl)", "Math: $aapl * 2, error: Price unavailable: $aapl",
         MathPresentation::item(expression, Result::makeError(QStringLiteral("Price unavailable: $aapl")), plainNumber)},
        {"x = 3", "x = 3", MathPresentation::blockLine(assignment, plainNumber)},
        {"d = 3.1 mi", "d = 3.1 mi", MathPresentation::blockLine(converted, plainNumber)},
        {"6", "6", MathPresentation::blockLine(value, plainNumber)},
        {"3.1 mi", "3.1 mi", MathPresentation::blockLine(convertedValue, plainNumber)},
        {"y + (Unexpected end)", "y +, error: Unexpected end", MathPresentation::blockLine(failed, plainNumber)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(joined(c.line), QString::fromUtf8(c.shown));
        EXPECT_EQ(c.line.accessibleLabel, QString::fromUtf8(c.label));
    }

    // The runs' roles: the expression as written (tickers set apart by the
    // views), a faint equals sign and a semibold result; errors in the
    // error colour.
    using Run = MathPresentation::Run;
    const MathPresentation::Line item = MathPresentation::item(expression, Result::makeValue(20), plainNumber);
    // Equality covers each run's kind, text, role, opacity and weight, so a change to any of them
    // fails here. The expression is a single run, with $aapl not yet split off.
    EXPECT_EQ(item.runs, (QList<Run>{{Run::Kind::expression, expression, ThemeRoles::secondary, 1.0, false},
                                     {Run::Kind::text, QStringLiteral(" = "), ThemeRoles::math, 0.4, false},
                                     {Run::Kind::text, QStringLiteral("20"), ThemeRoles::math, 1.0, true}}));
    const MathPresentation::Line error = MathPresentation::blockLine(failed, plainNumber);
    EXPECT_TRUE(error.isError);
    // The message is the last run, after the raw text, so this is where the error colour has to
    // be.
    EXPECT_EQ(error.runs.last().role, ThemeRoles::mathError);
}

} // namespace
