// The quote client against three local servers playing the quote service's
// hosts, with a manual clock.

#include "HostileHttpServer.h"
#include "QuoteServers.h"

#include "http/BoundedHttpClient.h"
#include "platform/Logging.h"

#include "LogCapture.h"
#include "PeakMemory.h"
#include "ScopedEnvironment.h"

#include <QNetworkProxy>
#include <QUrlQuery>

using namespace tessaly;
using namespace tessaly::test;

namespace {

using ErrorKind = YahooError::Kind;
using Answer = LocalHttpServer::Answer;
using Request = LocalHttpServer::Request;

bool isCrumb(const Request &request)
{
    return request.path() == QLatin1String("/v1/test/getcrumb");
}
std::optional<ErrorKind> kindOf(const YahooSession::Reply &reply)
{
    return reply.error ? std::optional<ErrorKind>(reply.error->kind) : std::nullopt;
}
// The error lines of a capture; "Crumb acquired" is progress.
QStringList errorLines(LogCapture &log)
{
    QStringList lines = log.take();
    lines.removeAll(QStringLiteral("Crumb acquired"));
    return lines;
}
QString crumbOf(const Request &request)
{
    return QUrlQuery(QUrl(request.target)).queryItemValue(QStringLiteral("crumb"), QUrl::FullyDecoded);
}

class YahooSessionTest : public ::testing::Test, public QuoteServers {
protected:
    void SetUp() override { ASSERT_TRUE(listening()); }
};

TEST_F(YahooSessionTest, FirstFetchLoadsCookieAndCrumbThenSendsTheChartLikeABrowser)
{
    answer = [](Host host, const Request &request) {
        if (host != Host::cookie && isCrumb(request))
            return LocalHttpServer::status(200, "  abc\n");
        return working(host, request);
    };
    const YahooSession::Reply reply = fetch();

    ASSERT_FALSE(reply.error);
    EXPECT_EQ(reply.body, chartBody(100, 98));
    EXPECT_EQ(lines(), (QStringList{"cookie /", "primary /v1/test/getcrumb",
                                    "primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=abc"}));
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.line().toStdString());
        EXPECT_EQ(s.request.method, "GET");
        EXPECT_EQ(s.request.version, "HTTP/1.1");
        for (const auto &[name, value] : YahooSession::headers())
            EXPECT_EQ(s.request.header(name), value) << name.constData();
        // Asked for as it is: a coded answer could grow past every cap
        // once decoded.
        EXPECT_EQ(s.request.header("Accept-Encoding"), "identity");
    }
    // The cookie the cookie page set goes with the requests after it.
    EXPECT_EQ(seen.at(0).request.header("Cookie"), QByteArray());
    EXPECT_EQ(seen.at(1).request.header("Cookie"), "B=session1");
    EXPECT_EQ(seen.at(2).request.header("Cookie"), "B=session1");
    EXPECT_EQ(session->crumb(), QStringLiteral("abc"));
}

TEST_F(YahooSessionTest, CrumbIsReusedForJustUnderFiveMinutes)
{
    struct Case {
        double after;
        bool renewed;
    };
    for (const Case c : {Case{299, false}, Case{300, true}}) {
        SCOPED_TRACE(c.after);
        seen.clear();
        restartSession();
        fetch();
        clock.advance(c.after);
        seen.clear();
        fetch();
        const QStringList expected = c.renewed ? QStringList{"cookie /", "primary /v1/test/getcrumb",
                                                             "primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=c1"}
                                               : QStringList{"primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=c1"};
        EXPECT_EQ(lines(), expected);
    }
}

TEST_F(YahooSessionTest, ChartStatusesMapToErrorsAndDecideOnTheFallback)
{
    struct Case {
        int status;
        std::optional<ErrorKind> error; // none: success
        int errorStatus;
        QStringList chartHosts; // the hosts that got a chart request, in order
    };
    // The fallback host always fails with 500 here, so that a fetch that
    // reaches it ends with its error.
    const Case cases[] = {
        {200, std::nullopt, 0, {"primary"}},
        {204, ErrorKind::serverError, 500, {"primary", "fallback"}},
        {500, ErrorKind::serverError, 500, {"primary", "fallback"}},
        {302, ErrorKind::serverError, 500, {"primary", "fallback"}},
        {404, ErrorKind::tickerNotFound, 0, {"primary"}},
        {429, ErrorKind::rateLimited, 0, {"primary"}},
        {401, ErrorKind::serverError, 500, {"primary", "primary", "fallback"}},
        {403, ErrorKind::serverError, 500, {"primary", "primary", "fallback"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        restartSession();
        seen.clear();
        answer = [&c](Host host, const Request &request) {
            if (isChart(request))
                return host == Host::primary ? LocalHttpServer::status(c.status, "{}") : LocalHttpServer::status(500);
            return working(host, request);
        };
        const YahooSession::Reply reply = fetch();
        EXPECT_EQ(kindOf(reply), c.error);
        if (reply.error) {
            EXPECT_EQ(reply.error->status, c.errorStatus);
        }
        QStringList hosts;
        for (const Seen &s : charts())
            hosts.append(hostName(s.host));
        EXPECT_EQ(hosts, c.chartHosts);
        // Only a fetch that failed on the fallback counts towards the circuit.
        EXPECT_EQ(session->consecutiveFailures(), c.chartHosts.contains(QStringLiteral("fallback")) ? 1 : 0);
        // Only rate limiting starts the cool-down.
        EXPECT_EQ(session->coolDownUntil().has_value(), c.status == 429);
    }
}

TEST_F(YahooSessionTest, RefusedCrumbIsRenewedAndTheFallbackCarriesTheNewOne)
{
    int crumbs = 0;
    answer = [&crumbs](Host host, const Request &request) {
        if (host != Host::cookie && isCrumb(request))
            return LocalHttpServer::status(200, ++crumbs == 1 ? "first" : "second");
        if (isChart(request))
            return LocalHttpServer::status(host == Host::primary && crumbOf(request) == QLatin1String("first") ? 401 : 503);
        return working(host, request);
    };
    const YahooSession::Reply reply = fetch();

    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->kind, ErrorKind::serverError);
    EXPECT_EQ(reply.error->status, 503);
    EXPECT_EQ(lines(), (QStringList{"cookie /", "primary /v1/test/getcrumb",
                                    "primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=first", "cookie /",
                                    "primary /v1/test/getcrumb",
                                    "primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=second",
                                    "fallback /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=second"}));
}

TEST_F(YahooSessionTest, CrumbEndpointFailuresEndTheFetchBeforeAnyChartRequest)
{
    struct Case {
        const char *name;
        Answer crumbAnswer;
        ErrorKind error;
        QStringList log;
    };
    const Case cases[] = {
        {"status 503", LocalHttpServer::status(503), ErrorKind::authFailed, {"Crumb fetch failed with status 503"}},
        {"empty body", LocalHttpServer::status(200, ""), ErrorKind::authFailed, {}},
        {"white space only", LocalHttpServer::status(200, " \r\n\t "), ErrorKind::authFailed, {}},
        {"not UTF-8", LocalHttpServer::status(200, "\xff\xfe"), ErrorKind::authFailed, {}},
        {"too many requests", LocalHttpServer::status(200, "Too Many Requests\n"), ErrorKind::rateLimited, {}},
        // An answer that is not HTTP has no status to log: -1.
        {"not HTTP", Answer{"", "hello\r\n\r\n", LocalHttpServer::Mode::Raw}, ErrorKind::authFailed,
         {"Crumb fetch failed with status -1"}},
        {"no answer in time", Answer{{}, {}, LocalHttpServer::Mode::Silent}, ErrorKind::authFailed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        if (c.crumbAnswer.mode == LocalHttpServer::Mode::Silent)
            session->setTimeout(std::chrono::milliseconds(400));
        seen.clear();
        answer = [&c](Host host, const Request &request) {
            return host != Host::cookie && isCrumb(request) ? c.crumbAnswer : working(host, request);
        };
        LogCapture log(log::yahooSession());
        const YahooSession::Reply reply = fetch();
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->kind, c.error);
        EXPECT_TRUE(charts().isEmpty());
        EXPECT_EQ(session->crumb(), std::nullopt);
        EXPECT_EQ(session->consecutiveFailures(), 0);
        EXPECT_EQ(errorLines(log), c.log);
    }
}

TEST_F(YahooSessionTest, RateLimitStartsAMinuteOfRefusalsWithoutRequests)
{
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(429) : working(host, request);
    };
    EXPECT_EQ(kindOf(fetch()), ErrorKind::rateLimited);
    answer = nullptr;
    clock.advance(59);
    seen.clear();
    EXPECT_EQ(kindOf(fetch()), ErrorKind::rateLimited);
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(1);
    EXPECT_FALSE(fetch().error);
    EXPECT_EQ(charts().size(), 1);
}

TEST_F(YahooSessionTest, CircuitOpensAtTheFifthDoubleFailureAndOnlyASuccessClosesIt)
{
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(500) : working(host, request);
    };
    LogCapture log(log::yahooSession());
    for (int i = 1; i <= 5; ++i) {
        const YahooSession::Reply reply = fetch();
        EXPECT_EQ(kindOf(reply), ErrorKind::serverError);
        EXPECT_EQ(reply.error.value_or(YahooError{}).status, 500);
    }
    EXPECT_EQ(errorLines(log), QStringList{"Circuit opened after 5 consecutive failures"});
    EXPECT_TRUE(session->isCircuitOpen());

    clock.advance(59);
    seen.clear();
    EXPECT_EQ(kindOf(fetch()), ErrorKind::circuitOpen);
    EXPECT_TRUE(seen.isEmpty());

    // After the pause the next fetch is sent; failing again, it opens the
    // circuit at once, the count going on.
    clock.advance(1);
    EXPECT_EQ(kindOf(fetch()), ErrorKind::serverError);
    EXPECT_EQ(charts().size(), 2);
    EXPECT_EQ(errorLines(log), QStringList{"Circuit opened after 6 consecutive failures"});
    EXPECT_EQ(session->consecutiveFailures(), 6);

    clock.advance(60);
    answer = nullptr;
    EXPECT_FALSE(fetch().error);
    EXPECT_EQ(session->consecutiveFailures(), 0);
    EXPECT_EQ(session->circuitOpenUntil(), std::nullopt);
}

TEST_F(YahooSessionTest, SuccessOnTheFallbackMovesCrumbsThereButNotCharts)
{
    answer = [](Host host, const Request &request) {
        if (isChart(request) && host == Host::primary)
            return LocalHttpServer::status(502);
        return working(host, request);
    };
    EXPECT_FALSE(fetch().error);
    EXPECT_EQ(session->preferredHost(), fallback.base());

    clock.advance(300);
    seen.clear();
    fetch();
    EXPECT_EQ(lines(), (QStringList{"cookie /", "fallback /v1/test/getcrumb",
                                    "primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=c1",
                                    "fallback /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=c1"}));
}

TEST_F(YahooSessionTest, AnswersWithoutAStatusAreNetworkErrorsThatEndInTime)
{
    struct Case {
        const char *name;
        Answer chart;
    };
    const Case cases[] = {
        {"not HTTP", Answer{"", "SSH-2.0-OpenSSH\r\n\r\n", LocalHttpServer::Mode::Raw}},
        {"cut off", Answer{"", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"cha", LocalHttpServer::Mode::Raw}},
        {"silent", Answer{{}, {}, LocalHttpServer::Mode::Silent}},
        {"endless", Answer{"HTTP/1.1 200 OK", {}, LocalHttpServer::Mode::Endless}},
        {"closed at once", Answer{"", "", LocalHttpServer::Mode::Raw}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        session->setTimeout(std::chrono::milliseconds(300));
        seen.clear();
        answer = [&c](Host host, const Request &request) { return isChart(request) ? c.chart : working(host, request); };
        const YahooSession::Reply reply = fetch();
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->kind, ErrorKind::networkError);
        EXPECT_NE(reply.error->transport, QNetworkReply::NoError);
        // An HTTP client may send a request again once when the connection
        // closes before an answer; either way both hosts are asked.
        QSet<QString> hosts;
        for (const Seen &s : charts())
            hosts.insert(hostName(s.host));
        EXPECT_EQ(hosts, (QSet<QString>{"primary", "fallback"}));
    }
}

TEST_F(YahooSessionTest, AnAnswerOverTheCapEndsTheFetchAtOnce)
{
    const QByteArray big(YahooSession::maximumBodySize + 1, ' ');
    struct Case {
        const char *name;
        Answer chart;
    };
    const Case cases[] = {
        {"endless", Answer{"HTTP/1.1 200 OK", {}, LocalHttpServer::Mode::Flood}},
        {"said too large", Answer{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()), big}},
        {"no length given", Answer{"HTTP/1.1 200 OK", big}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        // Far longer than any test waits: only the cap can end the flood.
        session->setTimeout(std::chrono::minutes(5));
        answer = [&c](Host host, const Request &request) { return isChart(request) ? c.chart : working(host, request); };
        seen.clear();
        const YahooSession::Reply reply = fetch();
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->kind, ErrorKind::tooLarge);
        EXPECT_EQ(reply.error->transport, QNetworkReply::OperationCanceledError);
        // The fallback would be sent the same: it is not asked.
        QSet<QString> hosts;
        for (const Seen &s : charts())
            hosts.insert(hostName(s.host));
        EXPECT_EQ(hosts, QSet<QString>{QStringLiteral("primary")});
    }
    // Just under the cap is an answer like any other.
    restartSession();
    answer = [](Host host, const Request &request) {
        return isChart(request) ? LocalHttpServer::status(200, QByteArray(YahooSession::maximumBodySize, ' '))
                                : working(host, request);
    };
    const YahooSession::Reply reply = fetch();
    EXPECT_FALSE(reply.error);
    EXPECT_EQ(reply.body.size(), YahooSession::maximumBodySize);
}

TEST_F(YahooSessionTest, CookieAndCrumbAnswersStopAtTheirOwnCaps)
{
    const QByteArray cookieHead = "HTTP/1.1 200 OK\r\nSet-Cookie: B=session1";
    const auto saidSize = [](qint64 size) {
        return Answer{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size), QByteArray(size, 'c')};
    };
    struct Case {
        const char *name;
        std::optional<Answer> cookie;
        std::optional<Answer> crumb;
        // The crumb the fetch went on with; none when it failed for want of one.
        std::optional<QString> crumbTaken;
    };
    const Case cases[] = {
        // What the cookie page says does not matter: cut off, the fetch goes on.
        {"endless cookie page", Answer{cookieHead, {}, LocalHttpServer::Mode::Flood}, std::nullopt, "c1"},
        {"cookie page over its cap",
         Answer{cookieHead, QByteArray(YahooSession::maximumCookiePageSize + 1, 'p')}, std::nullopt, "c1"},
        {"endless crumb", std::nullopt, Answer{"HTTP/1.1 200 OK", {}, LocalHttpServer::Mode::Flood}, std::nullopt},
        {"crumb said over its cap", std::nullopt, saidSize(YahooSession::maximumCrumbSize + 1), std::nullopt},
        {"crumb over its cap", std::nullopt, Answer{"HTTP/1.1 200 OK", QByteArray(YahooSession::maximumCrumbSize + 1, 'c')},
         std::nullopt},
        {"crumb at its cap", std::nullopt, saidSize(YahooSession::maximumCrumbSize),
         QString(YahooSession::maximumCrumbSize, QLatin1Char('c'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        // Far longer than any test waits: only a cap can end a flood.
        session->setTimeout(std::chrono::minutes(5));
        seen.clear();
        answer = [&c](Host host, const Request &request) {
            if (host == Host::cookie && c.cookie)
                return *c.cookie;
            if (host != Host::cookie && isCrumb(request) && c.crumb)
                return *c.crumb;
            return working(host, request);
        };
        const YahooSession::Reply reply = fetch();
        EXPECT_EQ(session->crumb(), c.crumbTaken);
        if (c.crumbTaken) {
            EXPECT_FALSE(reply.error);
            EXPECT_EQ(charts().size(), 1);
        } else {
            EXPECT_EQ(kindOf(reply), ErrorKind::authFailed);
            EXPECT_TRUE(charts().isEmpty());
        }
    }
}

TEST(YahooSessionProxy, EveryRequestGoesThroughTheProxyQtsSettingsName)
{
    // The proxy, which plays the three hosts behind it too. Qt never sends a
    // request for the local host through a proxy: the hosts have names.
    LocalHttpServer proxy;
    ASSERT_TRUE(proxy.listening);
    proxy.setHandler([](const Request &request) {
        const QUrl target(request.target);
        if (target.host() == QLatin1String("cookie.quotes.test"))
            return LocalHttpServer::status(404, "no page", "Set-Cookie: B=session1; Domain=quotes.test; Path=/");
        if (target.path() == QLatin1String("/v1/test/getcrumb"))
            return LocalHttpServer::status(200, "c1");
        if (target.path().startsWith(QLatin1String("/v8/finance/chart/")))
            return LocalHttpServer::status(200, chartBody(100, 98));
        return LocalHttpServer::status(404);
    });
    struct ApplicationProxy {
        const QNetworkProxy previous = QNetworkProxy::applicationProxy();
        const bool system = QNetworkProxyFactory::usesSystemConfiguration();
        explicit ApplicationProxy(const QNetworkProxy &proxy) { QNetworkProxy::setApplicationProxy(proxy); }
        ~ApplicationProxy()
        {
            QNetworkProxy::setApplicationProxy(previous);
            QNetworkProxyFactory::setUseSystemConfiguration(system);
        }
    } applicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.base().port()));

    ManualClock clock;
    YahooSession session(YahooSession::Hosts{QUrl(QStringLiteral("http://primary.quotes.test")),
                                             QUrl(QStringLiteral("http://fallback.quotes.test")),
                                             QUrl(QStringLiteral("http://cookie.quotes.test"))},
                         clock);
    std::optional<YahooSession::Reply> reply;
    session.fetch(QUrl(QStringLiteral("http://primary.quotes.test/v8/finance/chart/AAPL?range=1d&interval=1d")),
                  [&reply](const YahooSession::Reply &r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_FALSE(reply->error);
    EXPECT_EQ(reply->body, chartBody(100, 98));
    QStringList targets;
    for (const Request &request : proxy.requests)
        targets.append(request.target);
    EXPECT_EQ(targets, (QStringList{"http://cookie.quotes.test/", "http://primary.quotes.test/v1/test/getcrumb",
                                    "http://primary.quotes.test/v8/finance/chart/AAPL?range=1d&interval=1d&crumb=c1"}));
    ASSERT_EQ(proxy.requests.size(), 3);
    EXPECT_EQ(proxy.requests.at(2).header("Cookie"), "B=session1");
}

TEST(YahooSessionUrls, CrumbIsAppendedAsOneEncodedQueryValue)
{
    const QUrl chart(QStringLiteral("https://q.example/v8/finance/chart/%5EGSPC?range=1d&interval=1d"));
    EXPECT_EQ(YahooSession::addingCrumb(chart, std::nullopt), chart);
    EXPECT_EQ(YahooSession::addingCrumb(chart, QStringLiteral("a+b/c=d&e f")).toEncoded(),
              "https://q.example/v8/finance/chart/%5EGSPC?range=1d&interval=1d&crumb=a%2Bb%2Fc%3Dd%26e%20f");
    EXPECT_EQ(YahooSession::addingCrumb(QUrl(QStringLiteral("https://q.example/x")), QStringLiteral("c")).toEncoded(),
              "https://q.example/x?crumb=c");
    EXPECT_EQ(YahooSession::replacingHost(YahooSession::addingCrumb(chart, QStringLiteral("c")),
                                          QUrl(QStringLiteral("http://127.0.0.1:8081")))
                  .toEncoded(),
              "http://127.0.0.1:8081/v8/finance/chart/%5EGSPC?range=1d&interval=1d&crumb=c");
}

TEST(YahooSessionHosts, EnvironmentReplacesEachHostByABaseUrl)
{
    const YahooSession::Hosts standard = YahooSession::Hosts::defaults();
    for (const QUrl &url : {standard.primary, standard.fallback, standard.cookie})
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));

    ScopedEnvironment primary("TESSALY_QUOTE_PRIMARY_URL", QByteArray("http://127.0.0.1:8080"));
    ScopedEnvironment fallback("TESSALY_QUOTE_FALLBACK_URL", std::nullopt);
    ScopedEnvironment cookie("TESSALY_QUOTE_COOKIE_URL", QByteArray("ftp://127.0.0.1:21"));
    const YahooSession::Hosts hosts = YahooSession::Hosts::fromEnvironment();
    EXPECT_EQ(hosts.primary, QUrl(QStringLiteral("http://127.0.0.1:8080")));
    EXPECT_EQ(hosts.fallback, standard.fallback);
    // Set but unusable: no host at all rather than the real service.
    EXPECT_TRUE(hosts.cookie.isEmpty());

    struct Case {
        const char *text;
        const char *base; // empty: refused
    };
    const Case cases[] = {
        {"https://quotes.example", "https://quotes.example"},
        {"http://localhost:9000/", "http://localhost:9000"},
        {"HTTP://127.0.0.1:1", "http://127.0.0.1:1"},
        {"http://127.0.0.1:1/v8", ""},
        {"http://127.0.0.1:1?x=1", ""},
        {"http://user@127.0.0.1:1", ""},
        {"file:///tmp", ""},
        {"127.0.0.1:8080", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YahooSession::Hosts::baseUrl(QString::fromUtf8(c.text)), QUrl(QString::fromUtf8(c.base))) << c.text;
}

// One round for TEST's chart against a host that may never stop sending,
// with a deadline far longer than any test waits: only a bound can end it.
// The session lives as long as the round, so that a flood ends because the
// client let go of its connection, not because it was destroyed.
struct FloodedRound {
    ManualClock clock;
    YahooSession session;
    std::optional<YahooSession::Reply> reply;
    // The process's peak memory when the round began.
    std::optional<qint64> start;

    explicit FloodedRound(const HostileHttpServer &server)
        : session(YahooSession::Hosts{server.base(), server.base(), server.base()}, clock)
    {
        session.setTimeout(std::chrono::minutes(5));
        loadHttpLibrary();
        if (resetPeakResident())
            start = peakResidentBytes();
        session.fetch(QUrl(server.base().toString() + QStringLiteral("/v8/finance/chart/TEST?range=1d&interval=1d")),
                      [this](const YahooSession::Reply &r) { reply = r; });
    }
    bool answered() { return waitUntil([&] { return reply.has_value(); }, 120'000); }
    // The HTTP client loads its library on the first request of the
    // process: once, and no part of what a round takes of an answer.
    static void loadHttpLibrary()
    {
        static const bool loaded = [] {
            BoundedHttpClient client;
            bool ended = false;
            // A closed port of this machine: refused at once.
            client.get(QUrl(QStringLiteral("http://127.0.0.1:1/")), {}, {1, std::chrono::seconds(10)},
                       [&ended](const BoundedHttpClient::Result &) { ended = true; });
            return waitUntil([&] { return ended; });
        }();
        Q_UNUSED(loaded);
    }
    // How far the process's peak memory rose since the round began.
    std::optional<qint64> grown() const
    {
        const std::optional<qint64> peak = peakResidentBytes();
        return start && peak ? std::optional<qint64>(*peak - *start) : std::nullopt;
    }
};

} // namespace

TEST(YahooSessionFastSender, EveryRequestOfTheRoundStopsTakingAnEndlessAnswerAtItsCap)
{
    // What the round may hold at its height beside the answer's cap: the
    // program's buffers of one answer, the other answers, the test's server.
    // A client that reads on past its cap until the stop is seen takes tens
    // or hundreds of MiB.
    constexpr qint64 slack = 8 * 1024 * 1024;
    const QHash<QByteArray, QByteArray> working{
        {"/", HostileHttpServer::answer(404, "no page", "Set-Cookie: B=session1; Path=/")},
        {"/v1/test/getcrumb", HostileHttpServer::answer(200, "c1")},
        {"/v8/finance/chart/TEST", HostileHttpServer::answer(200, chartBody(100, 98))},
    };
    struct Case {
        const char *flooded;
        HostileHttpServer::Flood flood;
        qint64 cap;
        // How the round ends: a price, or the error.
        std::optional<ErrorKind> error;
    };
    using enum HostileHttpServer::Flood;
    const Case cases[] = {
        {"/v8/finance/chart/TEST", chunked, YahooSession::maximumBodySize, ErrorKind::tooLarge},
        {"/v8/finance/chart/TEST", closeDelimited, YahooSession::maximumBodySize, ErrorKind::tooLarge},
        {"/v1/test/getcrumb", chunked, YahooSession::maximumCrumbSize, ErrorKind::authFailed},
        {"/v1/test/getcrumb", closeDelimited, YahooSession::maximumCrumbSize, ErrorKind::authFailed},
        // The cookie page is only read for its head: cut off, the round goes on.
        {"/", chunked, YahooSession::maximumCookiePageSize, std::nullopt},
        {"/", closeDelimited, YahooSession::maximumCookiePageSize, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.flooded) + (c.flood == chunked ? " chunked" : " until closed"));
        HostileHttpServer server(c.flooded, c.flood, working);
        ASSERT_TRUE(server.listening());
        FloodedRound round(server);
        ASSERT_TRUE(round.start);
        ASSERT_TRUE(round.answered());
        EXPECT_EQ(kindOf(*round.reply), c.error);
        if (!c.error) {
            EXPECT_EQ(round.reply->body, chartBody(100, 98));
        }
        // The flood ends because the client went away, long before the
        // server's own bound, and what the client took of it stayed near the
        // cap at every moment: the process's peak memory tells. (What the
        // server got out tells nothing: the kernel's buffers of a local
        // connection grow to tens of MiB.)
        ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == 1; }, 120'000));
        EXPECT_LT(server.mostFlooded(), HostileHttpServer::floodBound);
        const std::optional<qint64> grown = round.grown();
        ASSERT_TRUE(grown);
        EXPECT_LT(*grown, c.cap + slack);
    }
}

TEST(YahooSessionHostileHost, EveryRequestOfTheRoundEndsAnEndlessHeadOrChunkLineAtItsBound)
{
    // What the round may hold at its height beside the answer's caps: the
    // program's buffers of one answer, the other answers, the test's server.
    // A client that keeps reading a head or a chunk-size line until it ends
    // takes hundreds of MiB.
    constexpr qint64 slack = 8 * 1024 * 1024;
    const QByteArray chart = "/v8/finance/chart/TEST";
    const QByteArray crumb = "/v1/test/getcrumb";
    const QByteArray cookiePage = "/";
    const QHash<QByteArray, QByteArray> working{
        {cookiePage, HostileHttpServer::answer(404, "no page", "Set-Cookie: B=session1; Path=/")},
        {crumb, HostileHttpServer::answer(200, "c1")},
        {chart, HostileHttpServer::answer(200, chartBody(100, 98))},
    };
    // 100 MiB of zeros in about 100 KB, sent although the client asks for
    // the answer as it is: a hundred times the largest cap.
    const QByteArray bomb =
        HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(100LL * 1024 * 1024), "Content-Encoding: gzip");
    struct Case {
        const char *name;
        QByteArray path;
        std::optional<HostileHttpServer::Flood> flood; // none: the bomb
        // How the round ends: a price, or the error.
        std::optional<ErrorKind> error;
        // The hosts asked for the path: both quote hosts when the answer was
        // unreadable, one when it passed a cap (the other would be sent the same).
        int asked;
    };
    using enum HostileHttpServer::Flood;
    const Case cases[] = {
        {"chart: endless status line", chart, endlessStatusLine, ErrorKind::tooLarge, 1},
        {"chart: endless header lines", chart, endlessHeaderLines, ErrorKind::tooLarge, 1},
        {"chart: endless chunk-size digits", chart, endlessChunkSize, ErrorKind::networkError, 2},
        {"chart: endless chunk extension", chart, endlessChunkExtension, ErrorKind::tooLarge, 1},
        {"chart: one chunk of 2^62 bytes", chart, hugeChunk, ErrorKind::tooLarge, 1},
        {"chart: compression bomb", chart, std::nullopt, ErrorKind::tooLarge, 1},
        {"crumb: endless status line", crumb, endlessStatusLine, ErrorKind::authFailed, 1},
        {"crumb: endless header lines", crumb, endlessHeaderLines, ErrorKind::authFailed, 1},
        {"crumb: endless chunk-size digits", crumb, endlessChunkSize, ErrorKind::authFailed, 1},
        {"crumb: endless chunk extension", crumb, endlessChunkExtension, ErrorKind::authFailed, 1},
        {"crumb: one chunk of 2^62 bytes", crumb, hugeChunk, ErrorKind::authFailed, 1},
        {"crumb: compression bomb", crumb, std::nullopt, ErrorKind::authFailed, 1},
        // The cookie page is only read for its head: whatever it does, the
        // round goes on.
        {"cookie page: endless status line", cookiePage, endlessStatusLine, std::nullopt, 1},
        {"cookie page: endless header lines", cookiePage, endlessHeaderLines, std::nullopt, 1},
        {"cookie page: endless chunk-size digits", cookiePage, endlessChunkSize, std::nullopt, 1},
        {"cookie page: endless chunk extension", cookiePage, endlessChunkExtension, std::nullopt, 1},
        {"cookie page: one chunk of 2^62 bytes", cookiePage, hugeChunk, std::nullopt, 1},
        {"cookie page: compression bomb", cookiePage, std::nullopt, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QByteArray, QByteArray> answers = working;
        if (!c.flood)
            answers.insert(c.path, bomb);
        HostileHttpServer server(c.flood ? c.path : QByteArray(), c.flood.value_or(chunked), answers);
        ASSERT_TRUE(server.listening());
        FloodedRound round(server);
        ASSERT_TRUE(round.start);
        ASSERT_TRUE(round.answered());
        EXPECT_EQ(kindOf(*round.reply), c.error);
        if (!c.error) {
            EXPECT_EQ(round.reply->body, chartBody(100, 98));
        }
        if (c.flood) {
            // Every flooded answer ends because the client let go of its
            // connection, long before the server's own bound.
            ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == server.floodsStarted(); }, 120'000));
            EXPECT_EQ(server.floodsStarted(), c.asked);
            EXPECT_LT(server.mostFlooded(), HostileHttpServer::floodBound);
        }
        const std::optional<qint64> grown = round.grown();
        ASSERT_TRUE(grown);
        EXPECT_LT(*grown, YahooSession::maximumBodySize + slack);
    }
}
