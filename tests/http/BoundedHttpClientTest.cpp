// The bounded HTTP client against hosts and proxies that never stop
// sending, send slowly or not at all, redirect without end, or code an
// answer unasked.

#include "http/BoundedHttpClient.h"

#include "HostileHttpServer.h"
#include "LocalHttpServer.h"
#include "QuoteServers.h"
#include "SelfSignedCertificate.h"

#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>
#include <type_traits>

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Flood = HostileHttpServer::Flood;
using Result = BoundedHttpClient::Result;

// A caller names the body's cap: no default that refuses every body.
static_assert(!std::is_default_constructible_v<BoundedHttpClient::Limits>);

// Every request of the test goes through the proxy at `port`.
struct ThroughProxy {
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    const bool system = QNetworkProxyFactory::usesSystemConfiguration();
    explicit ThroughProxy(quint16 port)
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
    }
    ~ThroughProxy()
    {
        QNetworkProxy::setApplicationProxy(previous);
        QNetworkProxyFactory::setUseSystemConfiguration(system);
    }
};

// One GET, waited for (on events; the bound only keeps a broken client from
// hanging the test).
std::optional<Result> getOnce(BoundedHttpClient &client, const QUrl &url, BoundedHttpClient::Limits limits)
{
    std::optional<Result> result;
    client.get(url, {}, limits, [&result](const Result &r) { result = r; });
    waitUntil([&] { return result.has_value(); }, 120'000);
    return result;
}

TEST(BoundedHttpClient, EndsEveryAnswerPastABoundHavingTakenLittleMoreThanTheBound)
{
    constexpr qint64 cap = 1024 * 1024;
    // What libcurl may read in one turn before the count of the framing is
    // looked at: a few hundred KiB.
    constexpr qint64 oneTurn = 2 * 1024 * 1024;
    const QByteArray path = "/answer";
    struct Case {
        const char *name;
        std::optional<Flood> flood; // none: the fixed answer
        QByteArray answer;
        bool tooLarge; // else the answer could not be read at all
    };
    const Case cases[] = {
        {"endless chunked body", Flood::chunked, {}, true},
        {"endless body until the connection closes", Flood::closeDelimited, {}, true},
        {"endless status line", Flood::endlessStatusLine, {}, true},
        {"endless header lines", Flood::endlessHeaderLines, {}, true},
        // Only a blank line ends a head, whatever its lines start with.
        {"endless header lines named like status lines", Flood::statusLikeLines, {}, true},
        // libcurl takes no more than 16 hexadecimal digits for a size.
        {"endless chunk-size digits", Flood::endlessChunkSize, {}, false},
        {"endless chunk extension", Flood::endlessChunkExtension, {}, true},
        {"one chunk of 2^62 bytes", Flood::hugeChunk, {}, true},
        {"compression bomb", std::nullopt,
         HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(64LL * 1024 * 1024), "Content-Encoding: gzip"),
         true},
        {"said too large", std::nullopt,
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(cap + 1) + "\r\n\r\n" + QByteArray(1000, 'x'),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.flood ? path : QByteArray(), c.flood.value_or(Flood::chunked),
                                 c.flood ? QHash<QByteArray, QByteArray>{} : QHash<QByteArray, QByteArray>{{path, c.answer}});
        ASSERT_TRUE(server.listening());
        BoundedHttpClient client;
        // Far longer than the test waits: only a bound can end these answers.
        const std::optional<Result> result =
            getOnce(client, server.base().resolved(QUrl(QString::fromLatin1(path))), {cap, std::chrono::minutes(5)});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->status);
        EXPECT_TRUE(result->body.isEmpty());
        EXPECT_EQ(result->tooLarge, c.tooLarge);
        EXPECT_EQ(result->transport,
                  c.tooLarge ? QNetworkReply::OperationCanceledError : QNetworkReply::RemoteHostClosedError);
        EXPECT_LE(result->bytesTaken,
                  cap + BoundedHttpClient::maximumFramingSize + BoundedHttpClient::maximumHeadSize + oneTurn);
        if (c.flood) {
            // The connection is closed with the request.
            ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == 1; }, 120'000));
            EXPECT_LT(server.mostFlooded(), HostileHttpServer::floodBound);
        }
    }
}

TEST(BoundedHttpClient, AnswersWithinTheirBoundsArriveWhole)
{
    constexpr qint64 cap = 4096;
    const QByteArray zeros(cap, '\0');
    struct Case {
        const char *name;
        QByteArray answer;
        QByteArray body;
    };
    const Case cases[] = {
        {"at the cap", HostileHttpServer::answer(200, QByteArray(cap, 'x')), QByteArray(cap, 'x')},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3;note=x\r\nabc\r\n"
                    "2\r\nde\r\n0\r\n\r\n",
         "abcde"},
        {"coded unasked, decoded within the cap",
         HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(cap), "Content-Encoding: gzip"), zeros},
        {"a status of its own", HostileHttpServer::answer(503, "busy"), "busy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server({}, Flood::chunked, {{"/answer", c.answer}});
        ASSERT_TRUE(server.listening());
        BoundedHttpClient client;
        const std::optional<Result> result =
            getOnce(client, server.base().resolved(QUrl(QStringLiteral("/answer"))), {cap, std::chrono::minutes(1)});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->transport, QNetworkReply::NoError);
        EXPECT_FALSE(result->tooLarge);
        EXPECT_EQ(result->status, c.answer.mid(9, 3).toInt());
        EXPECT_EQ(result->body, c.body);
    }
}

TEST(BoundedHttpClient, TheDeadlineEndsTheRequestAndItsConnection)
{
    struct Case {
        const char *name;
        Flood flood;
        std::chrono::milliseconds deadline;
        bool throughProxy; // the host's name never resolved: the proxy never answers CONNECT
    };
    const Case cases[] = {
        {"silence", Flood::silence, std::chrono::milliseconds(300), false},
        {"one byte a second", Flood::oneByteASecond, std::chrono::milliseconds(300), false},
        {"a body short of its length", Flood::shortOfItsLength, std::chrono::milliseconds(300), false},
        // libcurl reads a deadline of zero as none.
        {"silence, a deadline of zero", Flood::silence, std::chrono::milliseconds(0), false},
        {"a proxy's silence", Flood::silence, std::chrono::milliseconds(300), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.throughProxy ? "quotes.invalid:443" : "/answer", c.flood, {});
        ASSERT_TRUE(server.listening());
        std::optional<ThroughProxy> proxy;
        if (c.throughProxy)
            proxy.emplace(server.base().port());
        BoundedHttpClient client;
        const QUrl url = c.throughProxy ? QUrl(QStringLiteral("https://quotes.invalid/answer"))
                                        : server.base().resolved(QUrl(QStringLiteral("/answer")));
        const std::optional<Result> result = getOnce(client, url, {1024, c.deadline});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->status);
        EXPECT_EQ(result->transport, QNetworkReply::TimeoutError);
        // A deadline of a millisecond may pass before a connection opens, on
        // a busy machine: whatever was opened is closed with the request.
        if (c.deadline.count() > 0) {
            ASSERT_TRUE(waitUntil([&] { return server.floodsStarted() == 1; }));
        }
        ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == server.floodsStarted(); }));
    }
}

// What a proxy sends is bounded as a host's answer is: its answer to
// CONNECT by the head bound, and a refusal ends at its head, its body
// never read; a plain request's answer comes from the proxy whole.
TEST(BoundedHttpClient, AProxyIsBoundedAsAHostIs)
{
    struct Case {
        const char *name;
        const char *url;
        Flood flood;
        QNetworkReply::NetworkError transport;
    };
    const Case cases[] = {
        {"a tunnel refused with a body without end", "https://quotes.invalid/answer", Flood::proxyRefusal,
         QNetworkReply::ProxyAuthenticationRequiredError},
        {"a tunnel's answer with header lines without end", "https://quotes.invalid/answer",
         Flood::endlessHeaderLines, QNetworkReply::OperationCanceledError},
        // libcurl's own bound on a line of a CONNECT answer (16 KiB) ends it
        // first, as a failed read.
        {"a tunnel's answer with a status line without end", "https://quotes.invalid/answer",
         Flood::endlessStatusLine, QNetworkReply::RemoteHostClosedError},
        {"a plain request's answer without end", "http://quotes.invalid/answer", Flood::chunked,
         QNetworkReply::OperationCanceledError},
    };
    constexpr qint64 cap = 1024 * 1024;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url(QString::fromLatin1(c.url));
        // What the proxy is asked for: the tunnel's "host:port", or the whole URL.
        const QByteArray target =
            url.scheme() == QLatin1String("https") ? "quotes.invalid:443" : url.toEncoded();
        HostileHttpServer server(target, c.flood, {});
        ASSERT_TRUE(server.listening());
        const ThroughProxy proxy(server.base().port());
        BoundedHttpClient client;
        // Far longer than the test waits: only a bound can end these.
        const std::optional<Result> result = getOnce(client, url, {cap, std::chrono::minutes(5)});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->status);
        EXPECT_EQ(result->transport, c.transport);
        EXPECT_EQ(result->tooLarge, c.transport == QNetworkReply::OperationCanceledError);
        ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == 1; }, 120'000));
        EXPECT_LT(server.mostFlooded(), HostileHttpServer::floodBound);
    }
}

// libcurl's work never holds the caller's thread: every callback of a
// hostile transfer runs elsewhere, and in the middle of one the caller's
// loop handles an event while the transfer waits for it (were the transfer
// on the caller's thread, that event could only come after).
TEST(BoundedHttpClient, NoTransferHoldsTheCallersThread)
{
    struct Case {
        const char *name;
        QUrl url;
        std::optional<Flood> flood; // none: the fixed answer
        QByteArray answer;
    };
    const Case cases[] = {
        // libcurl reads a proxy's answer to CONNECT one byte a call.
        {"a tunnel's answer with header lines without end", QUrl(QStringLiteral("https://quotes.invalid/answer")),
         Flood::endlessHeaderLines, {}},
        {"compression bomb", {}, std::nullopt,
         HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(64LL * 1024 * 1024), "Content-Encoding: gzip")},
    };
    // Far into the transfer: both cases call back hundreds of times.
    constexpr int heldAt = 32;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.flood ? QByteArray("quotes.invalid:443") : QByteArray(),
                                 c.flood.value_or(Flood::chunked),
                                 c.flood ? QHash<QByteArray, QByteArray>{} : QHash<QByteArray, QByteArray>{{"/answer", c.answer}});
        ASSERT_TRUE(server.listening());
        std::optional<ThroughProxy> proxy;
        if (c.flood)
            proxy.emplace(server.base().port());
        QThread *const caller = QThread::currentThread();
        std::atomic<int> calls = 0;
        std::atomic<int> onCaller = 0;
        std::atomic<int> callsAfterTheEvent = 0;
        bool eventHandled = false;
        QSemaphore handled;
        BoundedHttpClient::setCallbackProbe([&] {
            if (QThread::currentThread() == caller) {
                ++onCaller;
                return;
            }
            const int call = ++calls;
            if (call == heldAt) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&] {
                        eventHandled = true;
                        handled.release();
                    },
                    Qt::QueuedConnection);
                handled.acquire();
            } else if (call > heldAt) {
                ++callsAfterTheEvent;
            }
        });
        const auto unset = qScopeGuard([] { BoundedHttpClient::setCallbackProbe({}); });
        BoundedHttpClient client;
        const std::optional<Result> result =
            getOnce(client, c.flood ? c.url : server.base().resolved(QUrl(QStringLiteral("/answer"))),
                    {1024 * 1024, std::chrono::minutes(5)});
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->tooLarge);
        EXPECT_EQ(onCaller, 0);
        EXPECT_TRUE(eventHandled);
        EXPECT_GT(callsAfterTheEvent, 0);
    }
}

TEST(BoundedHttpClient, AClientDestroyedEndsItsRequestsAtOnceWithoutAnswering)
{
    for (const Flood flood : {Flood::silence, Flood::chunked, Flood::endlessChunkExtension}) {
        SCOPED_TRACE(int(flood));
        HostileHttpServer server("/answer", flood, {});
        ASSERT_TRUE(server.listening());
        auto client = std::make_unique<BoundedHttpClient>();
        bool answered = false;
        // A huge cap: only the client's end can end these.
        client->get(server.base().resolved(QUrl(QStringLiteral("/answer"))), {},
                    {1LL << 40, std::chrono::minutes(5)}, [&answered](const Result &) { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return server.floodsStarted() == 1; }));
        client.reset();
        ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == 1; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(answered);
    }
}

// Destroying a client returns at once, even while the engine is held in
// the middle of one of its transfers: the transfer ends on the engine's
// thread afterwards, its connection closed, never answered.
TEST(BoundedHttpClient, DestroyingAClientNeverWaitsForItsTransfers)
{
    HostileHttpServer server("/answer", Flood::chunked, {});
    ASSERT_TRUE(server.listening());
    std::atomic<bool> armed = false;
    std::atomic<bool> held = false;
    std::atomic<bool> freedBeforeTheBound = false;
    std::atomic<bool> done = false;
    QSemaphore free;
    BoundedHttpClient::setCallbackProbe([&] {
        if (!armed.exchange(false))
            return;
        held = true;
        // The bound only keeps a client that waits from hanging the test.
        freedBeforeTheBound = free.tryAcquire(1, 60'000);
        done = true;
    });
    const auto unset = qScopeGuard([] { BoundedHttpClient::setCallbackProbe({}); });
    auto client = std::make_unique<BoundedHttpClient>();
    bool answered = false;
    client->get(server.base().resolved(QUrl(QStringLiteral("/answer"))), {}, {1LL << 40, std::chrono::minutes(5)},
                [&answered](const Result &) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return server.floodsStarted() == 1; }));
    armed = true;
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    client.reset();
    free.release();
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 120'000));
    EXPECT_TRUE(freedBeforeTheBound);
    ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

// However many clients ask, the engine runs at most `transfersAtOnce`
// transfers, and no more than the body caps `bytesInFlight` allows; the
// others wait and start as running ones end.
TEST(BoundedHttpClient, TransfersBeyondTheBoundsWaitForTheirTurn)
{
    struct Case {
        const char *name;
        int requests;
        qint64 cap;
        int mostAtOnce;
    };
    const Case cases[] = {
        // Over two hosts: libcurl's own bound of connections to one host
        // is lower.
        {"more requests than run at once", BoundedHttpClient::transfersAtOnce + 4, 1024,
         BoundedHttpClient::transfersAtOnce},
        {"caps that hold more than the bytes in flight", 3, BoundedHttpClient::bytesInFlight / 2 + 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer hosts[2];
        std::vector<int> droppedWhenAsked;
        int dropped = 0;
        for (LocalHttpServer &host : hosts) {
            ASSERT_TRUE(host.listening);
            host.setHandler([&](const LocalHttpServer::Request &) {
                droppedWhenAsked.push_back(dropped);
                return LocalHttpServer::Answer{{}, {}, LocalHttpServer::Mode::Silent};
            });
        }
        std::vector<std::unique_ptr<BoundedHttpClient>> clients;
        for (int i = 0; i < c.requests; ++i) {
            clients.push_back(std::make_unique<BoundedHttpClient>());
            clients.back()->get(hosts[i % 2].url(QStringLiteral("/%1").arg(i)), {}, {c.cap, std::chrono::minutes(5)},
                                [](const Result &) {});
        }
        // The first asked are the first to run: each dropped lets the next in.
        for (; dropped < c.requests; ++dropped) {
            const int asked = std::min(c.requests, dropped + c.mostAtOnce);
            ASSERT_TRUE(waitUntil([&] { return int(droppedWhenAsked.size()) >= asked; }));
            clients[size_t(dropped)].reset();
        }
        for (size_t i = 0; i < droppedWhenAsked.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LT(int(i) - droppedWhenAsked[i], c.mostAtOnce);
        }
    }
}

// An answer written to a file holds no body in memory and is bounded as one
// held is.
TEST(BoundedHttpClient, AnAnswerWrittenToAFileIsBoundedAsOneHeld)
{
    constexpr qint64 cap = 4096;
    struct Case {
        const char *name;
        QByteArray answer;
        QByteArray file; // what the file holds after a complete answer
        bool tooLarge;
    };
    const Case cases[] = {
        {"at the cap", HostileHttpServer::answer(200, QByteArray(cap, 'x')), QByteArray(cap, 'x'), false},
        {"coded unasked, decoded past the cap",
         HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(cap + 1), "Content-Encoding: gzip"), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server({}, Flood::chunked, {{"/answer", c.answer}});
        ASSERT_TRUE(server.listening());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("answer"));
        // The caller makes the file: the client never does.
        ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        BoundedHttpClient client;
        std::optional<Result> result;
        client.getToFile(server.base().resolved(QUrl(QStringLiteral("/answer"))), {}, {cap, std::chrono::minutes(1)},
                         path, [&result](const Result &r) { result = r; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(result->body.isEmpty());
        EXPECT_EQ(result->tooLarge, c.tooLarge);
        if (!c.tooLarge) {
            EXPECT_EQ(result->status, 200);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.file);
        }
    }
}

// Only the statuses Qt's network access follows are hops, each judged
// before it is asked for; any other, whatever Location it names, is the
// answer itself.
TEST(BoundedHttpClient, EveryHopIsJudgedAndOtherStatusesAreAnswers)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    // "/<status>/there" or "/<status>/ftp": where the redirect points.
    server.setHandler([](const LocalHttpServer::Request &request) {
        if (request.path() == QLatin1String("/there"))
            return LocalHttpServer::status(200, "arrived");
        const int status = request.path().section(QLatin1Char('/'), 1, 1).toInt();
        const QByteArray to = request.path().endsWith(QLatin1String("/ftp")) ? "ftp://127.0.0.1:1/x" : "/there";
        return LocalHttpServer::status(status, {}, "Location: " + to);
    });
    BoundedHttpClient client;
    for (const int status : {300, 301, 302, 303, 307, 308, 304, 305, 306, 309, 350, 399}) {
        SCOPED_TRACE(status);
        const bool hop = status <= 303 || status == 307 || status == 308;
        server.requests.clear();
        std::optional<Result> result =
            getOnce(client, server.url(QStringLiteral("/%1/there").arg(status)), {1024, std::chrono::minutes(1)});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, hop ? 200 : status);
        EXPECT_EQ(server.requests.size(), hop ? 2 : 1);

        server.requests.clear();
        result = getOnce(client, server.url(QStringLiteral("/%1/ftp").arg(status)), {1024, std::chrono::minutes(1)});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->transport, hop ? QNetworkReply::InsecureRedirectError : QNetworkReply::NoError);
        EXPECT_EQ(result->status, hop ? std::optional<int>() : std::optional<int>(status));
        EXPECT_EQ(server.requests.size(), 1);
    }
}

// An https host that sets a cookie and sends the client back to plain http,
// with each 3xx status: no hop is asked for and the plain host hears
// nothing, the answer saying that a hop was refused, or being the status
// itself where the status is no hop. A client not told to trust the host's
// certificate gets no further than the handshake.
TEST(BoundedHttpClient, NothingAnHttpsHostSendsGoesOnToHttpWhateverTheStatus)
{
    const SelfSignedCertificate certificate;
    ASSERT_TRUE(certificate.made());
    LocalHttpServer plain;
    LocalHttpServer secure(certificate.serverConfiguration());
    ASSERT_TRUE(plain.listening);
    ASSERT_TRUE(secure.listening);
    // "/cookie" sets the cookie; "/<status>" sets it again and redirects.
    secure.setHandler([&plain](const LocalHttpServer::Request &request) {
        const QByteArray cookie = "Set-Cookie: session=secret; Path=/";
        if (request.path() == QLatin1String("/cookie"))
            return LocalHttpServer::status(200, "set", cookie);
        const QByteArray to = plain.url(QStringLiteral("/clear")).toEncoded();
        return LocalHttpServer::status(request.path().mid(1).toInt(), {}, "Location: " + to + "\r\n" + cookie);
    });
    const BoundedHttpClient::Limits limits{1024, std::chrono::minutes(1)};
    BoundedHttpClient client;
    client.trustOnlyForTests(certificate.certificatePath());
    std::optional<Result> result = getOnce(client, secure.url(QStringLiteral("/cookie")), limits);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    for (const int status : {300, 301, 302, 303, 307, 308, 304, 305, 306, 309, 350, 399}) {
        SCOPED_TRACE(status);
        const bool hop = status <= 303 || status == 307 || status == 308;
        secure.requests.clear();
        result = getOnce(client, secure.url(QStringLiteral("/%1").arg(status)), limits);
        ASSERT_TRUE(result);
        // The cookie is the client's: a hop would have taken it along.
        ASSERT_EQ(secure.requests.size(), 1);
        EXPECT_EQ(secure.requests.at(0).header("Cookie"), "session=secret");
        EXPECT_EQ(result->transport, hop ? QNetworkReply::InsecureRedirectError : QNetworkReply::NoError);
        EXPECT_EQ(result->status, hop ? std::optional<int>() : std::optional<int>(status));
    }
    EXPECT_TRUE(plain.requests.isEmpty());

    BoundedHttpClient stranger;
    secure.requests.clear();
    result = getOnce(stranger, secure.url(QStringLiteral("/cookie")), limits);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->status);
    EXPECT_EQ(result->transport, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(secure.requests.isEmpty());
}

TEST(BoundedHttpClient, RedirectsAreFollowedAsQtFollowsThem)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.setHandler([&server](const LocalHttpServer::Request &request) {
        if (request.path() == QLatin1String("/moved"))
            return LocalHttpServer::status(302, {}, "Location: /there");
        if (request.path() == QLatin1String("/there"))
            return LocalHttpServer::status(200, "arrived");
        // A redirect's body is never taken: its length is no answer's.
        if (request.path() == QLatin1String("/moved-with-a-long-body"))
            return LocalHttpServer::Answer{"HTTP/1.1 302 Found\r\nLocation: /there\r\nContent-Length: 10000000\r\n"
                                           "Connection: close",
                                           {}};
        if (request.path() == QLatin1String("/insecure"))
            return LocalHttpServer::status(302, {}, "Location: ftp://127.0.0.1:1/x");
        // Round and round.
        return LocalHttpServer::status(301, {}, "Location: " + server.url(QStringLiteral("/loop")).toEncoded());
    });
    BoundedHttpClient client;
    std::optional<Result> result = getOnce(client, server.url(QStringLiteral("/moved")), {1024, std::chrono::minutes(1)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "arrived");

    result = getOnce(client, server.url(QStringLiteral("/moved-with-a-long-body")), {1024, std::chrono::minutes(1)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "arrived");

    server.requests.clear();
    result = getOnce(client, server.url(QStringLiteral("/loop")), {1024, std::chrono::minutes(1)});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->status);
    EXPECT_EQ(result->transport, QNetworkReply::TooManyRedirectsError);
    EXPECT_EQ(server.requests.size(), BoundedHttpClient::maximumRedirects + 1);

    result = getOnce(client, server.url(QStringLiteral("/insecure")), {1024, std::chrono::minutes(1)});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->status);
    EXPECT_NE(result->transport, QNetworkReply::NoError);
}

TEST(BoundedHttpClient, CookiesGoWithTheLaterRequestsOfTheirClientOnly)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.setHandler([](const LocalHttpServer::Request &request) {
        if (request.path() == QLatin1String("/set"))
            return LocalHttpServer::status(200, "set", "Set-Cookie: B=one; Path=/");
        return LocalHttpServer::status(200, "read");
    });
    BoundedHttpClient first;
    BoundedHttpClient second;
    const BoundedHttpClient::Limits limits{1024, std::chrono::minutes(1)};
    ASSERT_TRUE(getOnce(first, server.url(QStringLiteral("/set")), limits));
    ASSERT_TRUE(getOnce(first, server.url(QStringLiteral("/read")), limits));
    ASSERT_TRUE(getOnce(second, server.url(QStringLiteral("/read")), limits));
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_EQ(server.requests.at(0).header("Cookie"), QByteArray());
    EXPECT_EQ(server.requests.at(1).header("Cookie"), "B=one");
    EXPECT_EQ(server.requests.at(2).header("Cookie"), QByteArray());
}

TEST(BoundedHttpClient, OnlyHttpAndHttpsAreAsked)
{
    BoundedHttpClient client;
    for (const char *url : {"ftp://127.0.0.1:1/x", "file:///etc/passwd", "http:///nohost", ""}) {
        SCOPED_TRACE(url);
        const std::optional<Result> result =
            getOnce(client, QUrl(QString::fromLatin1(url)), {1024, std::chrono::minutes(1)});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->status);
        EXPECT_EQ(result->transport, QNetworkReply::ProtocolUnknownError);
    }
}

} // namespace
