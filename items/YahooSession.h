#pragma once

#include "YahooError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace tessaly {

class BoundedHttpClient;
class Clock;

// The one client of the public quote service. It sends chart requests the
// way a browser would (three browser headers, the service's session cookie
// and its "crumb" token in the query), falls back to a second quote host
// when the first fails, and shields the service and the program with a
// cool-down after rate limiting and a circuit breaker after repeated
// failures. Bodies go back to the caller unread.
//
// Requests run concurrently on the event loop: several fetches may wait for
// answers at once, and each updates the shared crumb, count and limits when
// it reaches the step that changes them. Every request has a time limit, and
// every answer is bounded as it comes in, head and body (BoundedHttpClient).
//
// Main thread only (the thread it was made on).
class YahooSession : public QObject {
    Q_OBJECT
public:
    // Base URLs, "scheme://host[:port]": the host of every chart URL (and the
    // first crumb host), the fallback host for chart requests, and the host
    // whose root page sets the session cookie.
    struct Hosts {
        QUrl primary;
        QUrl fallback;
        QUrl cookie;

        // The public quote service's hosts, over https.
        static Hosts defaults();
        // The defaults, each replaced by the base URL in
        // TESSALY_QUOTE_PRIMARY_URL, TESSALY_QUOTE_FALLBACK_URL or
        // TESSALY_QUOTE_COOKIE_URL when that is set. A set value that is not
        // an http or https base URL gives an empty host, whose requests all
        // fail: a mistyped test setting never reaches the real service.
        static Hosts fromEnvironment();
        // The base URL of an http or https address without path, query or
        // user; empty for anything else.
        static QUrl baseUrl(const QString &text);
    };

    // A finished fetch: the body of a 200 answer, or the error.
    struct Reply {
        QByteArray body;
        std::optional<YahooError> error;
    };
    using Done = std::function<void(const Reply &)>;

    static constexpr std::chrono::seconds crumbLifetime{300};
    static constexpr std::chrono::seconds coolDown{60};
    static constexpr std::chrono::seconds circuitPause{60};
    static constexpr qint64 circuitThreshold = 5;
    static constexpr std::chrono::milliseconds defaultTimeout{30'000};
    // The most one answer may bring, each kind its own: past it the request
    // is stopped and fails as a transport failure. A chart of a year of
    // prices is some tens of KiB; a crumb is a dozen characters; the cookie
    // page is read only for the cookie its head sets.
    static constexpr qint64 maximumBodySize = 1024 * 1024;
    static constexpr qint64 maximumCrumbSize = 4 * 1024;
    static constexpr qint64 maximumCookiePageSize = 64 * 1024;

    YahooSession(Hosts hosts, const Clock &clock, QObject *parent = nullptr);
    ~YahooSession() override;

    // The process's client, made on first use with the hosts of the
    // environment at that moment and the system clock.
    static YahooSession &shared();

    const Hosts &hosts() const { return m_hosts; }
    // How long one request may take in all before it fails as a transport
    // failure.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Fetches a chart URL on the primary host. `done` runs exactly once on
    // this thread: at once for a fetch refused by the circuit or the
    // cool-down, else when the answers are in. Never when the session is
    // destroyed first.
    void fetch(const QUrl &chartUrl, Done done);
    // Requests of this session are out, their answers not yet handled.
    bool isAsking() const { return m_requestsOut > 0; }

    // Set and later than now.
    bool isCircuitOpen() const;
    std::optional<QDateTime> circuitOpenUntil() const { return m_circuitOpenUntil; }
    std::optional<QDateTime> coolDownUntil() const { return m_coolDownUntil; }
    std::optional<QString> crumb() const { return m_crumb; }
    qint64 consecutiveFailures() const { return m_consecutiveFailures; }
    // Where crumbs come from: the primary host until a fallback request
    // has succeeded, the fallback host from then on.
    const QUrl &preferredHost() const { return m_preferredHost; }

    // The headers every request carries, in order.
    static const QList<std::pair<QByteArray, QByteArray>> &headers();
    // The URL with one more query item "crumb" (percent-encoded as a query
    // value), after any items it has; unchanged without a crumb.
    static QUrl addingCrumb(const QUrl &url, const std::optional<QString> &crumb);
    // The URL with the scheme, host and port of a base URL; path and query
    // kept.
    static QUrl replacingHost(const QUrl &url, const QUrl &base);

private:
    struct Answer;
    using Handler = std::function<void(const Answer &)>;
    using Step = std::function<void(std::optional<YahooError>)>;

    void get(const QUrl &url, qint64 maximumSize, Handler handle);
    void perform(const QUrl &url, Done done);
    void ensureCrumb(Step next);
    // The chart URL with the crumb held now, on its own host: a success
    // ends the fetch, a failure goes to `failed`.
    void chartRequest(const QUrl &chartUrl, const Done &done, std::function<void(const YahooError &)> failed);
    void fallback(const QUrl &chartUrl, const Done &done);
    void succeeded();
    void recordFailure();
    void startCoolDown();

    const Hosts m_hosts;
    const Clock &m_clock;
    BoundedHttpClient *m_http;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    int m_requestsOut = 0;

    std::optional<QString> m_crumb;
    std::optional<QDateTime> m_crumbFetchedAt;
    QUrl m_preferredHost;
    qint64 m_consecutiveFailures = 0;
    std::optional<QDateTime> m_circuitOpenUntil;
    std::optional<QDateTime> m_coolDownUntil;
};

} // namespace tessaly
