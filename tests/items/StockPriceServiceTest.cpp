// The stock quote service over the quote client, against local servers,
// with a manual clock and manual waits: the timelines of minutes run at once.

#include "items/StockPriceService.h"

#include "items/MathViewModel.h"
#include "items/StockRow.h"

#include "QuoteServers.h"

#include "platform/Logging.h"

#include "LogCapture.h"
#include "RefusedWebRequests.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Kind = StockPriceService::FetchState::Kind;
using Request = LocalHttpServer::Request;


// Each test gets its own servers, manual clock and service. The service is built on the current
// session, so a test that calls restartSession() makes a new service straight after.
class StockPriceServiceTest : public ::testing::Test, public QuoteServers {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test meets a null service.
        ASSERT_TRUE(listening());
        service = std::make_unique<StockPriceService>(*session, clock, delays);
    }

    // Requests the tickers and lets the service work, moving the manual
    // clock through its waits, until none of them is in flight.
    void settle(const QStringList &tickers)
    {
        // This forces nothing: a ticker that is still fresh is not fetched again, so callers move
        // the clock past its interval first.
        service->request(tickers);
        // The service holds tickers in flight under their key, so a spelling such as msft has to
        // go through key() to be found.
        const auto busy = [&] {
            for (const QString &ticker : tickers) {
                if (service->inFlight().contains(StockPriceService::key(ticker)))
                    return true;
            }
            return false;
        };
        // This bound is in real time, unlike the waits, so a fetch that never ends fails the test
        // instead of hanging it.
        const QDeadlineTimer bound(20'000);
        while (busy() && !bound.hasExpired()) {
            // Time moves on to the next wait only once every answer asked
            // for has been handled, however slowly the network answers.
            if (delays.pending() > 0 && !session->isAsking())
                delays.advance(delays.secondsToNext());
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // A failure here leaves settle() only; the calling test goes on to its own checks.
        ASSERT_FALSE(busy());
    }

    // When each chart request came, in seconds since the start.
    QList<double> chartTimes() const
    {
        QList<double> times;
        for (const Seen &s : charts())
            times.append(s.at);
        return times;
    }

    // As a member of the derived class the service is destroyed before the session, clock and
    // waits it was built on, which belong to the base.
    std::unique_ptr<StockPriceService> service;
};

// The interval is 60 s doubled once for each unchanged price: a count of 3 gives 480 s, and 4
// would give 960 s but is held at 600 s.
TEST(StockPriceServiceRules, FreshnessIntervalDoublesUpToTenMinutes)
{
    // The counts of 40 and 5000 are there because plain doubling would leave the range of an
    // integer, and at 5000 that of a double too.
    const std::pair<qint64, double> cases[] = {{0, 60}, {1, 120}, {2, 240}, {3, 480}, {4, 600}, {5, 600}, {40, 600},
                                               {5000, 600}};
    for (const auto &[count, seconds] : cases)
        EXPECT_EQ(StockPriceService::freshnessInterval(count), seconds) << count;
}

// The ticker goes into the path as written, its case kept, with ^ and = percent-encoded. It may
// have 20 characters at most, and a dot, hyphen or equals sign may not come first.
TEST(StockPriceServiceRules, OnlyPlainTickersFormAChartUrl)
{
    const QUrl base(QStringLiteral("https://q.example"));
    const std::pair<QString, const char *> valid[] = {
        {"AAPL", "https://q.example/v8/finance/chart/AAPL?range=1d&interval=1d"},
        {"brk.b", "https://q.example/v8/finance/chart/brk.b?range=1d&interval=1d"},
        {"^GSPC", "https://q.example/v8/finance/chart/%5EGSPC?range=1d&interval=1d"},
        {"EURUSD=X", "https://q.example/v8/finance/chart/EURUSD%3DX?range=1d&interval=1d"},
        {"BTC-USD", "https://q.example/v8/finance/chart/BTC-USD?range=1d&interval=1d"},
        {"A2345678901234567890", "https://q.example/v8/finance/chart/A2345678901234567890?range=1d&interval=1d"},
    };
    for (const auto &[ticker, url] : valid) {
        ASSERT_TRUE(StockPriceService::chartUrl(base, ticker)) << ticker.toStdString();
        // Compared in encoded form, since that is where the escapes %5E and %3D can be seen.
        EXPECT_EQ(StockPriceService::chartUrl(base, ticker)->toEncoded(), QByteArray(url));
    }
    // A slash, question mark or hash would change the path or the query that the ticker is put
    // into. The final line break has its own row because a pattern ending in $ can match just
    // before one.
    const QString invalid[] = {
        "",      "AAPL MSFT", "$AAPL",   "A/B",        "../../v1/test/getcrumb", "AAPL?X=1&Y=", "AAPL#x",
        ".A",    "-A",        "=A",      "A%2F",       "ÄPFEL",                  "AAPL\n",      "A23456789012345678901",
        QString(1000, u'A'),
    };
    for (const QString &ticker : invalid)
        EXPECT_FALSE(StockPriceService::chartUrl(base, ticker)) << ticker.left(30).toStdString();
    // Without a base address there is no chart address, even for a good ticker.
    EXPECT_FALSE(StockPriceService::chartUrl(QUrl(), QStringLiteral("AAPL")));
}

// Only the price is required, and it must be a number. The other fields are optional, and one of
// the wrong type counts as absent instead of spoiling the quote.
TEST(StockPriceServiceRules, ChartAnswersGiveAQuoteOrSayWhyNot)
{
    // A fixed time, since it is stamped into the quote and compared with it.
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    // Each row sets exactly one of quote and error, and the loop below picks its check by which it
    // is.
    struct Case {
        const char *body;
        std::optional<CachedQuote> quote;
        std::optional<StockPriceService::ChartError> error;
    };
    using E = StockPriceService::ChartError;
    // chartPreviousClose is preferred to previousClose, so 1.25 wins over 9, and shortName is
    // preferred to longName. Only the first result is read. An array at the top is JSON of the
    // wrong shape, but a bare 42 counts as not JSON.
    const Case cases[] = {
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":187,"previousClose":180.5,"longName":"Apple Inc."}}]}})",
         CachedQuote{187, 180.5, QStringLiteral("Apple Inc."), now}, std::nullopt},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":1.5,"chartPreviousClose":1.25,"previousClose":9,)"
         R"("shortName":"Short","longName":"Long"}}]}})",
         CachedQuote{1.5, 1.25, QStringLiteral("Short"), now}, std::nullopt},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":2,"chartPreviousClose":"1.9","shortName":3,)"
         R"("longName":"Long"}}]}})",
         CachedQuote{2, std::nullopt, QStringLiteral("Long"), now}, std::nullopt},
        // A name as the host sent it is cleaned (QuoteName); one of nothing
        // but space is none.
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":2,"shortName":"\n \u202e","longName":"L\tong"}}]}})",
         CachedQuote{2, std::nullopt, QStringLiteral("L ong"), now}, std::nullopt},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":2}},{"meta":null}]}})",
         CachedQuote{2, std::nullopt, std::nullopt, now}, std::nullopt},
        {R"({"chart":{"result":[]}})", std::nullopt, E::wrongShape},
        {R"({"chart":{"result":null}})", std::nullopt, E::wrongShape},
        {R"({"chart":{"result":[{"meta":{"previousClose":1}}]}})", std::nullopt, E::wrongShape},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":"187.2"}}]}})", std::nullopt, E::wrongShape},
        {R"({"chart":{"result":[7]}})", std::nullopt, E::wrongShape},
        {R"({"chart":[]})", std::nullopt, E::wrongShape},
        {R"([{"chart":{}}])", std::nullopt, E::wrongShape},
        {R"({"chart":{"result":[{"meta":{"regularMarketPrice":1}}]})", std::nullopt, E::notJson},
        {"<html>Service unavailable</html>", std::nullopt, E::notJson},
        {"42", std::nullopt, E::notJson},
        {"", std::nullopt, E::notJson},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = StockPriceService::parseChart(QByteArray(c.body), now);
        if (c.quote) {
            // Asserted first, because std::get throws when the variant holds the other
            // alternative.
            ASSERT_TRUE(std::holds_alternative<CachedQuote>(parsed));
            EXPECT_EQ(std::get<CachedQuote>(parsed), *c.quote);
        } else {
            ASSERT_TRUE(std::holds_alternative<StockPriceService::ChartError>(parsed));
            EXPECT_EQ(std::get<StockPriceService::ChartError>(parsed), *c.error);
        }
    }
}

TEST_F(StockPriceServiceTest, QuoteIsFreshForItsIntervalAndUnchangedPricesLengthenIt)
{
    // A ticker nobody has asked for yet reads as loading, not as an error, and is due for a fetch.
    EXPECT_TRUE(service->needsRefresh(QStringLiteral("aapl")));
    EXPECT_EQ(service->state(QStringLiteral("aapl")).kind, Kind::loading);

    settle({"AAPL"});
    // The quote carries the time of its fetch, which is still the present: a first attempt that
    // succeeds passes no wait.
    EXPECT_EQ(service->state(QStringLiteral("aapl")),
              (StockPriceService::FetchState{
                  Kind::loaded, CachedQuote{100, 98, QStringLiteral("Apple Inc."), clock.now()}, {}}));
    // A first quote has no earlier price to equal, so the count starts at 0 and the interval at 60
    // s.
    EXPECT_EQ(service->unchangedCount().value(QStringLiteral("AAPL")), 0);

    // The two steps add up to exactly 60 s: the quote is fresh just before the end of its interval
    // and expired at the end itself.
    clock.advance(59.9);
    EXPECT_EQ(service->state(QStringLiteral("AAPL")).kind, Kind::loaded);
    EXPECT_FALSE(service->needsRefresh(QStringLiteral("AAPL")));
    clock.advance(0.1);
    // Expired without a failure: loading, though the quote stays readable.
    EXPECT_EQ(service->state(QStringLiteral("AAPL")).kind, Kind::loading);
    EXPECT_TRUE(service->needsRefresh(QStringLiteral("AAPL")));
    EXPECT_TRUE(service->cache().contains(QStringLiteral("AAPL")));

    // The same price again: the interval doubles. Another price: back to 60 s.
    settle({"AAPL"});
    // A count of 1 means 60 doubled once, so the quote now holds for 120 s, checked at 119.9 s
    // below.
    EXPECT_EQ(service->unchangedCount().value(QStringLiteral("AAPL")), 1);
    clock.advance(119.9);
    EXPECT_EQ(service->state(QStringLiteral("AAPL")).kind, Kind::loaded);
    clock.advance(0.1);
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(200, chartBody(101)) : working(host, request);
    };
    settle({"AAPL"});
    // A changed price takes the count straight back to 0, not down by one.
    EXPECT_EQ(service->unchangedCount().value(QStringLiteral("AAPL")), 0);
    EXPECT_EQ(service->cache().value(QStringLiteral("AAPL")).price, 101);
    // One fetch for each settle(): asking for the state or whether a refresh is due starts none.
    EXPECT_EQ(charts().size(), 3);
}

// A program that can make no web requests (libcurl missing) says so in the
// row, and why, at once: no attempt is waited for, nothing spins on.
TEST_F(StockPriceServiceTest, WithoutWebRequestsTheRowSaysWhyAtOnce)
{
    const QString why = QStringLiteral("libcurl could not be loaded (libcurl.so.4: none here)");
    // Made before the request and kept to the end of the test, so the fetch cannot miss it.
    RefusedWebRequests refused(why);
    // Asked for directly, because settle() would move the clock through any waits and so hide a
    // retry.
    service->request({QStringLiteral("AAPL")});
    // No wait is ever let pass: a fetch that retried would stay in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->inFlight().contains(QStringLiteral("AAPL")); }, 20'000));
    const StockPriceService::FetchState state = service->state(QStringLiteral("AAPL"));
    EXPECT_EQ(state, (StockPriceService::FetchState{Kind::error, std::nullopt,
                                                    QStringLiteral("Web requests are unavailable: ") + why}));
    // The row shows the reason itself after the ticker, where an ordinary failure has only
    // "Unavailable".
    EXPECT_EQ(StockRow::of(QStringLiteral("AAPL"), state).texts(),
              (QStringList{QStringLiteral("AAPL"), QStringLiteral("Web requests are unavailable: ") + why}));
    EXPECT_TRUE(charts().isEmpty());
}

TEST_F(StockPriceServiceTest, FailureShowsUnavailableOrTheStaleQuoteAndWaitsOneInterval)
{
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(404) : working(host, request);
    };
    settle({"NOPE"});
    EXPECT_EQ(service->state(QStringLiteral("NOPE")),
              (StockPriceService::FetchState{Kind::error, std::nullopt, QStringLiteral("Unavailable")}));
    // The record says 3 attempts although a 404 is asked for only once: the number marks a fetch
    // that has given up for good, not the requests sent.
    EXPECT_EQ(service->failures().value(QStringLiteral("NOPE")),
              (StockPriceService::FailureRecord{3, clock.now()}));
    // With no unchanged prices counted, the wait after a failure is the shortest interval, 60 s.
    clock.advance(59);
    EXPECT_FALSE(service->needsRefresh(QStringLiteral("NOPE")));
    clock.advance(1);
    EXPECT_TRUE(service->needsRefresh(QStringLiteral("NOPE")));

    // A ticker with a quote and an unchanged count of 2 keeps its quote,
    // marked stale, and waits 240 s after the failure.
    answer = nullptr;
    // The first round stores the quote with a count of 0, and the next two raise it to 1 and 2.
    // Moving on by 600 s, the longest interval, makes each following settle() fetch, including the
    // failing one after the loop.
    for (int i = 0; i < 3; ++i) {
        settle({"AAPL"});
        clock.advance(600);
    }
    ASSERT_EQ(service->unchangedCount().value(QStringLiteral("AAPL")), 2);
    const CachedQuote quote = service->cache().value(QStringLiteral("AAPL"));
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(404) : working(host, request);
    };
    settle({"AAPL"});
    EXPECT_EQ(service->state(QStringLiteral("AAPL")), (StockPriceService::FetchState{Kind::stale, quote, {}}));
    // The failure leaves the count alone, so the wait is 60 s doubled twice, 240 s, measured from
    // the failure and not from the older quote.
    EXPECT_EQ(service->unchangedCount().value(QStringLiteral("AAPL")), 2);
    clock.advance(239);
    EXPECT_FALSE(service->needsRefresh(QStringLiteral("AAPL")));
    clock.advance(1);
    EXPECT_TRUE(service->needsRefresh(QStringLiteral("AAPL")));

    // A later success clears the record.
    answer = nullptr;
    settle({"AAPL"});
    EXPECT_FALSE(service->failures().contains(QStringLiteral("AAPL")));
    EXPECT_EQ(service->state(QStringLiteral("AAPL")).kind, Kind::loaded);
}

// Temporary failures are tried three times, final ones once. Both end in the same kind of record,
// so the cases differ in when requests went out and when the fetch gave up.
TEST_F(StockPriceServiceTest, AttemptsFollowTheirScheduleForEachKindOfFailure)
{
    struct Case {
        const char *name;
        LocalHttpServer::Answer chart;
        QList<double> attempts; // when chart requests went out, seconds since the fetch began
        // This can be later than the last request, since a refusal is waited out even after the
        // final attempt.
        double failedAt;
        QStringList log;
    };
    using Answer = LocalHttpServer::Answer;
    // The rate-limited case in numbers: refused at 0 s, it waits 30 s and then 5 s. At 35 s it is
    // refused by the client itself and waits 30 s and then 15 s. At 80 s it asks again, is
    // refused, and gives up after another 30 s, at 110 s.
    const Case cases[] = {
        // Attempts at 0, 5 and 20 s.
        {"server error", LocalHttpServer::status(500), {0, 5, 20}, 20, {}},
        {"not JSON", LocalHttpServer::status(200, "<html>busy</html>"), {0, 5, 20}, 20, {}},
        {"no status", Answer{"", "garbage\r\n\r\n", LocalHttpServer::Mode::Raw}, {0, 5, 20}, 20, {}},
        // 30 s after a refusal, then the schedule: attempts at 0, 35 and 80 s;
        // the client's minute of cool-down refuses the one at 35 s itself.
        {"rate limited", LocalHttpServer::status(429), {0, 80}, 110, {}},
        {"not found", LocalHttpServer::status(404), {0}, 0, {}},
        // An answer past its cap ends the fetch where it stopped: no other
        // host, no other attempt.
        {"endless answer", Answer{"HTTP/1.1 200 OK", {}, LocalHttpServer::Mode::Flood}, {0}, 0, {}},
        {"wrong shape", LocalHttpServer::status(200, R"({"chart":{"result":[]}})"), {0}, 0, {"Parse error for msft"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs on from case to case, so times are taken relative to this.
        const double begin = double(start.msecsTo(clock.now())) / 1000.0;
        restartSession();
        // An old service would still hold the failure of MSFT from the case before, and would not
        // ask again for a minute.
        service = std::make_unique<StockPriceService>(*session, clock, delays);
        seen.clear();
        answer = [&c](Host host, const Request &request) { return isChart(request) ? c.chart : working(host, request); };
        LogCapture log(log::stockPrice());
        // Lower case on purpose: the log names the ticker as written, while the failure is found
        // under its key, MSFT.
        settle({"msft"});

        QList<double> times;
        // One attempt may ask more than one host at the same manual time, so equal times count as
        // one attempt. They can be compared exactly because the same start is taken from each.
        for (double t : chartTimes()) {
            if (!times.contains(t - begin))
                times.append(t - begin);
        }
        EXPECT_EQ(times, c.attempts);
        const StockPriceService::FailureRecord failure = service->failures().value(QStringLiteral("MSFT"));
        EXPECT_EQ(failure.attempts, 3);
        EXPECT_EQ(double(start.msecsTo(failure.lastAttemptAt)) / 1000.0 - begin, c.failedAt);
        EXPECT_EQ(log.lines(), c.log);
        // A finished fetch must leave no wait behind that could wake it later.
        EXPECT_EQ(delays.pending(), 0);
    }
}

// A ticker that forms no chart address is recorded at once as a final failure, so the row shows an
// error and the ticker is not tried on every request.
TEST_F(StockPriceServiceTest, TickersThatFailTheCheckFailWithoutAnyRequest)
{
    const QStringList tickers{"AAPL MSFT", "$AAPL", "A/B", "X?Y=1", "../../v1/test/getcrumb", QString(1000, u'A')};
    LogCapture log(log::stockPrice());
    settle(tickers);
    // This covers requests of every sort, not only those for charts.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    for (const QString &ticker : tickers) {
        SCOPED_TRACE(ticker.left(30).toStdString());
        EXPECT_EQ(service->state(ticker).kind, Kind::error);
        EXPECT_EQ(service->failures().value(StockPriceService::key(ticker)).attempts, 3);
    }
}

TEST_F(StockPriceServiceTest, OpenCircuitSkipsTheRefreshAndFailsOnlyTickersWithoutAQuote)
{
    // AAPL gets a quote that has just expired when the circuit opens, while MSFT never gets one.
    settle({"AAPL"});
    clock.advance(60);
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(500) : working(host, request);
    };
    // These go to the session directly, so the service records no failure for them. Each reply is
    // awaited before the next fetch, so the failures follow one another.
    for (int i = 0; i < 5; ++i) {
        std::optional<YahooSession::Reply> reply;
        session->fetch(chart(QStringLiteral("X")), [&reply](const YahooSession::Reply &r) { reply = r; });
        ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    }
    ASSERT_TRUE(session->isCircuitOpen());
    // Cleared once the circuit is open, so anything seen from here on was asked for by the
    // service.
    seen.clear();

    QSignalSpy inFlight(service.get(), &StockPriceService::inFlightChanged);
    service->request({"AAPL", "MSFT"});
    // Both tickers are in flight as soon as request() returns, before any event is handled.
    EXPECT_EQ(service->inFlight(), (QSet<QString>{"AAPL", "MSFT"}));
    ASSERT_TRUE(waitUntil([&] { return service->inFlight().isEmpty(); }));
    EXPECT_TRUE(seen.isEmpty());
    // Each of the two tickers is announced once on entering flight and once on leaving it.
    EXPECT_EQ(inFlight.count(), 4);
    // The count is 0 because no attempt was made, unlike the 3 of a fetch that gave up.
    EXPECT_EQ(service->failures().value(QStringLiteral("MSFT")), (StockPriceService::FailureRecord{0, clock.now()}));
    EXPECT_EQ(service->state(QStringLiteral("MSFT")).kind, Kind::error);
    // Without a failure record the expired quote reads as loading and not as stale, and AAPL stays
    // due, so the next request can fetch it without waiting an interval.
    EXPECT_FALSE(service->failures().contains(QStringLiteral("AAPL")));
    EXPECT_EQ(service->state(QStringLiteral("AAPL")).kind, Kind::loading);
    EXPECT_TRUE(service->needsRefresh(QStringLiteral("AAPL")));
}

TEST_F(StockPriceServiceTest, TwoSpellingsOfOneTickerAreFetchedAsWrittenAndMergedInTurn)
{
    QSignalSpy cache(service.get(), &StockPriceService::cacheChanged);
    // The repeated aapl is dropped, but the two spellings are fetched separately, each as written.
    settle({"aapl", "AAPL", "aapl"});
    QStringList paths;
    for (const Seen &s : charts())
        paths.append(s.path());
    // The two requests may arrive in either order. Sorted, capitals come before small letters.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"/v8/finance/chart/AAPL", "/v8/finance/chart/aapl"}));
    // Both answers go under the key AAPL. The second finds the price of the first and counts as
    // unchanged, so one settle() gives a count of 1 and two cache signals.
    EXPECT_EQ(service->unchangedCount().value(QStringLiteral("AAPL")), 1);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.at(0).at(0).toString(), QStringLiteral("AAPL"));

    // Fresh, in flight or waiting: nothing to do.
    seen.clear();
    QSignalSpy inFlight(service.get(), &StockPriceService::inFlightChanged);
    service->request({"AAPL"});
    service->request({});
    EXPECT_EQ(inFlight.count(), 0);
    // Gives a request that was merely put off the chance to go out before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty());
}

// SLOW gets server errors and so has attempts at 5 s and 20 s ahead of it. FAST must not wait for
// them although both were asked for together.
TEST_F(StockPriceServiceTest, EachTickerIsMergedWhenItsOwnFetchEnds)
{
    answer = [](Host host, const Request &request) {
        if (request.path() == QLatin1String("/v8/finance/chart/SLOW"))
            return LocalHttpServer::status(500);
        return working(host, request);
    };
    service->request({"SLOW", "FAST"});
    ASSERT_TRUE(waitUntil([&] { return service->cache().contains(QStringLiteral("FAST")); }));
    EXPECT_TRUE(service->inFlight().contains(QStringLiteral("SLOW")));
    // SLOW is already in flight, so this starts no second fetch and only moves the clock through
    // its waits. The 20 s that pass are well inside FAST's 60 s.
    settle({"SLOW"});
    EXPECT_EQ(service->state(QStringLiteral("SLOW")).kind, Kind::error);
    EXPECT_EQ(service->state(QStringLiteral("FAST")).kind, Kind::loaded);
}

TEST_F(StockPriceServiceTest, AMathLineThatListensToEveryAnnouncementGetsOneFetchPerRefresh)
{
    // A view evaluates again at each announcement and so asks for its tickers
    // again: it must find the ticker as the merge leaves it, not out of
    // flight with the old quote.
    const struct {
        const char *name;
        LocalHttpServer::Answer chart;
        // The count after the second fetch: a repeated price raises it to 1, while a failure
        // leaves it at 0.
        qint64 unchangedAfterTwo;
        MathEvaluator::Result result;
    } cases[] = {
        {"same price twice", LocalHttpServer::status(200, chartBody(100, 98)), 1,
         MathEvaluator::Result::makeValue(200)},
        {"not found", LocalHttpServer::status(404), 0,
         MathEvaluator::Result::makeError(QStringLiteral("Price unavailable: $msft"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        service = std::make_unique<StockPriceService>(*session, clock, delays);
        seen.clear();
        answer = [&c](Host host, const Request &request) { return isChart(request) ? c.chart : working(host, request); };
        // The view reaches the service through these four functions alone: quotes, unchanged
        // counts, asking for tickers, and the time.
        MathViewModel math(MathViewModel::Mode::item,
                           {[this] { return service->cache(); },
                            [this](const QString &ticker) { return service->unchangedCount().value(ticker); },
                            [this](const QSet<QString> &tickers) { service->request({tickers.cbegin(), tickers.cend()}); },
                            [this] { return clock.now(); }});
        const auto heard = [&math](const QString &key) { math.quotesChanged({key}); };
        // Any of these signals may make the line evaluate again in the middle of a merge, so all
        // four are connected. With math as the context object, the connections end with it at the
        // end of each round.
        for (auto signal : {&StockPriceService::cacheChanged, &StockPriceService::inFlightChanged,
                            &StockPriceService::failuresChanged, &StockPriceService::unchangedCountChanged})
            QObject::connect(service.get(), signal, &math, heard);

        math.setLines({QStringLiteral("$msft * 2")});
        settle({"MSFT"});
        // The line and settle() both ask for the ticker, and together they must cause a single
        // fetch.
        EXPECT_EQ(charts().size(), 1);
        EXPECT_EQ(math.itemResult(), c.result);

        // One interval on: one more fetch, and the interval grows by one step
        // at most.
        clock.advance(60);
        // The view only reads the clock when it evaluates, so it has to be told that time has
        // moved.
        math.clockMoved();
        settle({"MSFT"});
        EXPECT_EQ(charts().size(), 2);
        // A second fetch set off by the merge itself would find the same price again and push the
        // count to 2.
        EXPECT_EQ(service->unchangedCount().value(QStringLiteral("MSFT")), c.unchangedAfterTwo);
        EXPECT_EQ(math.itemResult(), c.result);
    }
}

} // namespace
