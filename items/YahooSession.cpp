#include "YahooSession.h"

#include "http/BoundedHttpClient.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Utf8.h"

#include <utility>

namespace tessaly {

// What one GET brought back. `status` is absent when no HTTP answer came:
// a transport failure, or bytes that were not an HTTP response.
struct YahooSession::Answer {
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError transport = QNetworkReply::NoError;
    // The answer passed a bound and was stopped.
    bool tooLarge = false;
    // Why no web request can be made at all; empty otherwise.
    QString noWebRequests;

    // Bytes that could not be read as an HTTP answer, or a URL that names no
    // HTTP host; every other error without a status is a transport failure.
    bool isNotHttp() const
    {
        return !status && (transport == QNetworkReply::ProtocolFailure || transport == QNetworkReply::ProtocolUnknownError);
    }
};

namespace {

YahooError error(YahooError::Kind kind)
{
    return YahooError{kind, 0, QNetworkReply::NoError, {}};
}

// The failure of a request no web request at all can be made for.
YahooError noWebRequests(const QString &why)
{
    YahooError failure = error(YahooError::Kind::networkError);
    failure.noWebRequests = why;
    return failure;
}

QUrl hostFromEnvironment(const char *name, const QUrl &fallback)
{
    if (!qEnvironmentVariableIsSet(name))
        return fallback;
    return YahooSession::Hosts::baseUrl(qEnvironmentVariable(name));
}

} // namespace

YahooSession::Hosts YahooSession::Hosts::defaults()
{
    return Hosts{QUrl(QStringLiteral("https://query1.finance.yahoo.com")),
                 QUrl(QStringLiteral("https://query2.finance.yahoo.com")), QUrl(QStringLiteral("https://fc.yahoo.com"))};
}

YahooSession::Hosts YahooSession::Hosts::fromEnvironment()
{
    const Hosts standard = defaults();
    return Hosts{hostFromEnvironment("TESSALY_QUOTE_PRIMARY_URL", standard.primary),
                 hostFromEnvironment("TESSALY_QUOTE_FALLBACK_URL", standard.fallback),
                 hostFromEnvironment("TESSALY_QUOTE_COOKIE_URL", standard.cookie)};
}

QUrl YahooSession::Hosts::baseUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment())
        return QUrl();
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    return base;
}

YahooSession::YahooSession(Hosts hosts, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_hosts(std::move(hosts))
    , m_clock(clock)
    // Cookies of this session only: the service's session cookie is not the
    // business of any other request of the program.
    , m_http(new BoundedHttpClient(this))
    , m_preferredHost(m_hosts.primary)
{
}

YahooSession::~YahooSession() = default;

YahooSession &YahooSession::shared()
{
    static YahooSession *session = new YahooSession(Hosts::fromEnvironment(), Clock::system());
    return *session;
}

const QList<std::pair<QByteArray, QByteArray>> &YahooSession::headers()
{
    static const QList<std::pair<QByteArray, QByteArray>> list{
        {"User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/131.0.0.0 Safari/537.36"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "en-US,en;q=0.9"},
    };
    return list;
}

QUrl YahooSession::addingCrumb(const QUrl &url, const std::optional<QString> &crumb)
{
    if (!crumb || !url.isValid())
        return url;
    // Encoded by hand: QUrlQuery leaves "+" and "/" as they are, and a "+"
    // in a query reads as a space on the other side.
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += QLatin1String("crumb=") + QString::fromLatin1(QUrl::toPercentEncoding(*crumb));
    QUrl result = url;
    result.setQuery(query, QUrl::StrictMode);
    return result.isValid() ? result : url;
}

QUrl YahooSession::replacingHost(const QUrl &url, const QUrl &base)
{
    if (!url.isValid() || !base.isValid())
        return url;
    QUrl result = url;
    result.setScheme(base.scheme());
    result.setHost(base.host());
    result.setPort(base.port());
    return result.isValid() ? result : url;
}

bool YahooSession::isCircuitOpen() const
{
    return m_circuitOpenUntil && m_clock.now() < *m_circuitOpenUntil;
}

void YahooSession::get(const QUrl &url, qint64 maximumSize, Handler handle)
{
    ++m_requestsOut;
    m_http->get(url, headers(), BoundedHttpClient::Limits{maximumSize, m_timeout},
                [this, handle = std::move(handle)](const BoundedHttpClient::Result &result) {
                    --m_requestsOut;
                    Answer answer;
                    answer.status = result.status;
                    answer.body = result.body;
                    answer.transport = result.transport;
                    answer.tooLarge = result.tooLarge;
                    answer.noWebRequests = result.noWebRequests;
                    handle(answer);
                });
}

void YahooSession::perform(const QUrl &url, Done done)
{
    get(url, maximumBodySize, [done = std::move(done)](const Answer &answer) {
        if (answer.tooLarge) {
            YahooError failure = error(YahooError::Kind::tooLarge);
            failure.transport = answer.transport;
            done(Reply{{}, failure});
            return;
        }
        if (!answer.noWebRequests.isEmpty()) {
            done(Reply{{}, noWebRequests(answer.noWebRequests)});
            return;
        }
        if (!answer.status) {
            // Only an answer without a status is a failure of the transfer
            // itself; 4xx and 5xx answers are mapped below.
            YahooError failure = error(YahooError::Kind::networkError);
            failure.transport = answer.isNotHttp() ? QNetworkReply::ProtocolFailure : answer.transport;
            done(Reply{{}, failure});
            return;
        }
        switch (*answer.status) {
        case 200:
            done(Reply{answer.body, std::nullopt});
            return;
        case 401:
        case 403:
            done(Reply{{}, error(YahooError::Kind::authFailed)});
            return;
        case 404:
            done(Reply{{}, error(YahooError::Kind::tickerNotFound)});
            return;
        case 429:
            done(Reply{{}, error(YahooError::Kind::rateLimited)});
            return;
        default: {
            YahooError failure = error(YahooError::Kind::serverError);
            failure.status = *answer.status;
            done(Reply{{}, failure});
            return;
        }
        }
    });
}

void YahooSession::ensureCrumb(Step next)
{
    if (m_crumb && m_crumbFetchedAt && m_crumbFetchedAt->msecsTo(m_clock.now()) < qint64(crumbLifetime.count()) * 1000) {
        next(std::nullopt);
        return;
    }
    QUrl cookiePage = m_hosts.cookie;
    cookiePage.setPath(QStringLiteral("/"));
    // The cookie page only lets the service set its cookie; what it answers
    // does not matter.
    get(cookiePage, maximumCookiePageSize, [this, next = std::move(next)](const Answer &cookieAnswer) {
        // Without web requests there is no crumb to ask for either.
        if (!cookieAnswer.noWebRequests.isEmpty()) {
            next(noWebRequests(cookieAnswer.noWebRequests));
            return;
        }
        QUrl crumbUrl = m_preferredHost;
        crumbUrl.setPath(QStringLiteral("/v1/test/getcrumb"));
        get(crumbUrl, maximumCrumbSize, [this, next](const Answer &answer) {
            if (!answer.status && !answer.isNotHttp()) {
                next(error(YahooError::Kind::authFailed));
                return;
            }
            if (answer.status != 200) {
                qCWarning(log::yahooSession, "Crumb fetch failed with status %ld", long(answer.status.value_or(-1)));
                next(error(YahooError::Kind::authFailed));
                return;
            }
            const QString text = Utf8::decode(answer.body).value_or(QString());
            if (text.contains(QLatin1String("Too Many Requests"))) {
                startCoolDown();
                next(error(YahooError::Kind::rateLimited));
                return;
            }
            // Trimmed before it is judged: a crumb of white space alone is no
            // crumb, and sending an empty one would only be refused.
            const QString crumb = text.trimmed();
            if (crumb.isEmpty()) {
                next(error(YahooError::Kind::authFailed));
                return;
            }
            m_crumb = crumb;
            m_crumbFetchedAt = m_clock.now();
            qCDebug(log::yahooSession, "Crumb acquired");
            next(std::nullopt);
        });
    });
}

void YahooSession::fetch(const QUrl &chartUrl, Done done)
{
    const QDateTime now = m_clock.now();
    if (m_circuitOpenUntil && now < *m_circuitOpenUntil) {
        done(Reply{{}, error(YahooError::Kind::circuitOpen)});
        return;
    }
    if (m_coolDownUntil && now < *m_coolDownUntil) {
        done(Reply{{}, error(YahooError::Kind::rateLimited)});
        return;
    }
    ensureCrumb([this, chartUrl, done = std::move(done)](std::optional<YahooError> crumbError) {
        // A crumb that cannot be had ends the fetch: no other host is asked
        // and no failure is counted.
        if (crumbError) {
            done(Reply{{}, crumbError});
            return;
        }
        chartRequest(chartUrl, done, [this, chartUrl, done](const YahooError &error) {
            switch (error.kind) {
            case YahooError::Kind::authFailed:
                // Refused: a new cookie and crumb, and one more try on the
                // same host before the fallback.
                m_crumb.reset();
                m_crumbFetchedAt.reset();
                ensureCrumb([this, chartUrl, done](std::optional<YahooError> renewError) {
                    if (renewError) {
                        done(Reply{{}, renewError});
                        return;
                    }
                    chartRequest(chartUrl, done, [this, chartUrl, done](const YahooError &) { fallback(chartUrl, done); });
                });
                return;
            case YahooError::Kind::tickerNotFound:
            case YahooError::Kind::tooLarge:
                done(Reply{{}, error});
                return;
            case YahooError::Kind::rateLimited:
                startCoolDown();
                done(Reply{{}, error});
                return;
            default:
                fallback(chartUrl, done);
                return;
            }
        });
    });
}

void YahooSession::chartRequest(const QUrl &chartUrl, const Done &done, std::function<void(const YahooError &)> failed)
{
    perform(addingCrumb(chartUrl, m_crumb), [this, done, failed = std::move(failed)](const Reply &reply) {
        if (!reply.error) {
            succeeded();
            done(reply);
            return;
        }
        failed(*reply.error);
    });
}

void YahooSession::fallback(const QUrl &chartUrl, const Done &done)
{
    // Built now, with the crumb held now: after a renewal the crumb of the
    // first request has just been refused.
    perform(replacingHost(addingCrumb(chartUrl, m_crumb), m_hosts.fallback), [this, done](const Reply &reply) {
        if (!reply.error) {
            m_preferredHost = m_hosts.fallback;
            succeeded();
            done(reply);
            return;
        }
        switch (reply.error->kind) {
        case YahooError::Kind::tickerNotFound:
            break;
        case YahooError::Kind::rateLimited:
            startCoolDown();
            break;
        default:
            recordFailure();
            break;
        }
        done(reply);
    });
}

void YahooSession::succeeded()
{
    m_consecutiveFailures = 0;
    m_circuitOpenUntil.reset();
}

void YahooSession::recordFailure()
{
    ++m_consecutiveFailures;
    if (m_consecutiveFailures >= circuitThreshold) {
        m_circuitOpenUntil = m_clock.now().addSecs(circuitPause.count());
        qCWarning(log::yahooSession, "Circuit opened after %ld consecutive failures", long(m_consecutiveFailures));
    }
}

void YahooSession::startCoolDown()
{
    m_coolDownUntil = m_clock.now().addSecs(coolDown.count());
}

} // namespace tessaly

#include "moc_YahooSession.cpp"
