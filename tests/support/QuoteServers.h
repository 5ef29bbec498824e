#pragma once

// Three local servers in the roles of the quote service's hosts (primary,
// fallback, cookie page), a manual clock and manual waits, and a quote
// client over them. Every request of the three is journalled in one list
// with the host's role and the clock's seconds since the start; what each
// request gets is the test's to choose, with a working service by default.

#include "items/YahooSession.h"

#include "platform/ManualClock.h"
#include "platform/ManualDelayScheduler.h"

#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaly::test {

// A chart answer's body with a price and, when given, the other fields.
inline QByteArray chartBody(double price, std::optional<double> previousClose = std::nullopt,
                            const QByteArray &name = "Apple Inc.")
{
    QByteArray meta = "\"regularMarketPrice\":" + QByteArray::number(price, 'g', 17);
    if (previousClose)
        meta += ",\"chartPreviousClose\":" + QByteArray::number(*previousClose, 'g', 17);
    if (!name.isEmpty())
        meta += ",\"shortName\":\"" + name + "\"";
    return "{\"chart\":{\"result\":[{\"meta\":{" + meta + "}}],\"error\":null}}";
}

// Whether the request asks for a chart (a quote), not a crumb or a cookie.
inline bool isChart(const LocalHttpServer::Request &request)
{
    return request.path().startsWith(QLatin1String("/v8/"));
}

// Runs the event loop until the condition holds; false when it still does
// not after a generous bound, which only keeps a broken test from hanging.
inline bool waitUntil(const std::function<bool()> &condition, int boundMs = 10'000)
{
    const QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class QuoteServers {
public:
    enum class Host { primary, fallback, cookie };

    struct Seen {
        Host host;
        LocalHttpServer::Request request;
        double at; // seconds of the manual clock since the start

        QString path() const { return request.path(); }
        // "primary /v8/finance/chart/AAPL?range=1d&interval=1d&crumb=c1"
        QString line() const { return hostName(host) + QLatin1Char(' ') + request.target; }
    };

    static QString hostName(Host host)
    {
        switch (host) {
        case Host::primary:
            return QStringLiteral("primary");
        case Host::fallback:
            return QStringLiteral("fallback");
        case Host::cookie:
            return QStringLiteral("cookie");
        }
        return QString();
    }

    // The answers of a working service: the cookie page sets a cookie, the
    // crumb endpoints of both quote hosts give "c1", charts a price of 100.
    static LocalHttpServer::Answer working(Host host, const LocalHttpServer::Request &request)
    {
        if (host == Host::cookie)
            return LocalHttpServer::status(404, "no page", "Set-Cookie: B=session1; Path=/");
        if (request.path() == QLatin1String("/v1/test/getcrumb"))
            return LocalHttpServer::status(200, "c1");
        if (request.path().startsWith(QLatin1String("/v8/finance/chart/")))
            return LocalHttpServer::status(200, chartBody(100, 98));
        return LocalHttpServer::status(404);
    }

    QuoteServers()
    {
        for (auto [server, host] : {std::pair{&primary, Host::primary}, std::pair{&fallback, Host::fallback},
                                    std::pair{&cookie, Host::cookie}}) {
            server->setHandler([this, host = host](const LocalHttpServer::Request &request) {
                seen.append(Seen{host, request, double(start.msecsTo(clock.now())) / 1000.0});
                return answer ? answer(host, request) : working(host, request);
            });
        }
        restartSession();
    }
    virtual ~QuoteServers() = default;

    bool listening() const { return primary.listening && fallback.listening && cookie.listening; }
    // A new client over the same servers, as at the start of the program.
    void restartSession()
    {
        session = std::make_unique<YahooSession>(
            YahooSession::Hosts{primary.base(), fallback.base(), cookie.base()}, clock);
        // Answers that must come get all the time a busy machine needs;
        // the cases about the time limit set a short one of their own.
        session->setTimeout(std::chrono::minutes(1));
    }

    QUrl chart(const QString &ticker) const
    {
        return QUrl(primary.base().toString() + QStringLiteral("/v8/finance/chart/") + ticker +
                    QStringLiteral("?range=1d&interval=1d"));
    }

    // One fetch of the client, waited for.
    YahooSession::Reply fetch(const QString &ticker = QStringLiteral("AAPL"))
    {
        std::optional<YahooSession::Reply> reply;
        session->fetch(chart(ticker), [&reply](const YahooSession::Reply &r) { reply = r; });
        EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }));
        return reply.value_or(YahooSession::Reply{});
    }

    QStringList lines() const
    {
        QStringList result;
        for (const Seen &s : seen)
            result.append(s.line());
        return result;
    }
    QList<Seen> charts() const
    {
        QList<Seen> result;
        for (const Seen &s : seen) {
            if (s.path().startsWith(QLatin1String("/v8/")))
                result.append(s);
        }
        return result;
    }

    ManualClock clock;
    const QDateTime start = clock.now();
    ManualDelayScheduler delays{clock};
    LocalHttpServer primary;
    LocalHttpServer fallback;
    LocalHttpServer cookie;
    QList<Seen> seen;
    std::function<LocalHttpServer::Answer(Host, const LocalHttpServer::Request &)> answer;
    std::unique_ptr<YahooSession> session;
};

} // namespace tessaly::test
