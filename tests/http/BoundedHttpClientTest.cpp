// The bounded HTTP client against hosts that never stop sending, send
// slowly or not at all, redirect without end, or code an answer unasked.

#include "http/BoundedHttpClient.h"

#include "HostileHttpServer.h"
#include "LocalHttpServer.h"
#include "QuoteServers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Flood = HostileHttpServer::Flood;
using Result = BoundedHttpClient::Result;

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
    };
    const Case cases[] = {
        {"silence", Flood::silence},
        {"one byte a second", Flood::oneByteASecond},
        {"a body short of its length", Flood::shortOfItsLength},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server("/answer", c.flood, {});
        ASSERT_TRUE(server.listening());
        BoundedHttpClient client;
        const std::optional<Result> result = getOnce(client, server.base().resolved(QUrl(QStringLiteral("/answer"))),
                                                     {1024, std::chrono::milliseconds(300)});
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->status);
        EXPECT_EQ(result->transport, QNetworkReply::TimeoutError);
        ASSERT_TRUE(waitUntil([&] { return server.floodsEnded() == 1; }));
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

TEST(BoundedHttpClient, RedirectsAreFollowedAsQtFollowsThem)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listening);
    server.setHandler([&server](const LocalHttpServer::Request &request) {
        if (request.path() == QLatin1String("/moved"))
            return LocalHttpServer::status(302, {}, "Location: /there");
        if (request.path() == QLatin1String("/there"))
            return LocalHttpServer::status(200, "arrived");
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
