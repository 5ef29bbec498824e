#include "StockPriceService.h"

#include "QuoteName.h"
#include "YahooSession.h"

#include "platform/Clock.h"
#include "platform/DelayScheduler.h"
#include "platform/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tessaly {

// One ticker's fetch: the text as requested, its key and the attempt under
// way (0 to 2).
struct StockPriceService::QuoteFetch {
    QString ticker;
    QString key;
    int attempt = 0;
};

StockPriceService::StockPriceService(YahooSession &session, const Clock &clock, const DelayScheduler &delays,
                                     QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_clock(clock)
    , m_delays(delays)
{
}

StockPriceService::~StockPriceService() = default;

StockPriceService &StockPriceService::shared()
{
    static StockPriceService *service =
        new StockPriceService(YahooSession::shared(), Clock::system(), DelayScheduler::system());
    return *service;
}

double StockPriceService::freshnessInterval(qint64 unchangedCount)
{
    // In floating point: the count grows without bound while a price holds.
    return std::min(60.0 * std::pow(2.0, double(std::max<qint64>(unchangedCount, 0))), 600.0);
}

bool StockPriceService::isValidTicker(const QString &ticker)
{
    if (ticker.isEmpty() || ticker.size() > 20)
        return false;
    const auto isAlnum = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    if (!isAlnum(ticker.front()) && ticker.front() != u'^')
        return false;
    for (QChar c : ticker) {
        if (!isAlnum(c) && c != u'.' && c != u'-' && c != u'^' && c != u'=')
            return false;
    }
    return true;
}

std::optional<QUrl> StockPriceService::chartUrl(const QUrl &base, const QString &ticker)
{
    // The ticker comes from note text: unchecked, it could rewrite the path
    // or query of a request that carries the session's cookie and crumb.
    if (!isValidTicker(ticker) || !base.isValid() || base.host().isEmpty())
        return std::nullopt;
    const QString text = base.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) +
                         QLatin1String("/v8/finance/chart/") + QString::fromLatin1(QUrl::toPercentEncoding(ticker)) +
                         QLatin1String("?range=1d&interval=1d");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::variant<CachedQuote, StockPriceService::ChartError> StockPriceService::parseChart(const QByteArray &body,
                                                                                      const QDateTime &now)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return ChartError::notJson;
    if (!document.isObject())
        return ChartError::wrongShape;
    const QJsonValue chart = document.object().value(QLatin1String("chart"));
    const QJsonValue result = chart.toObject().value(QLatin1String("result"));
    if (!chart.isObject() || !result.isArray() || result.toArray().isEmpty())
        return ChartError::wrongShape;
    const QJsonValue first = result.toArray().first();
    const QJsonValue meta = first.toObject().value(QLatin1String("meta"));
    if (!first.isObject() || !meta.isObject())
        return ChartError::wrongShape;
    const QJsonObject fields = meta.toObject();
    const QJsonValue price = fields.value(QLatin1String("regularMarketPrice"));
    if (!price.isDouble())
        return ChartError::wrongShape;

    const auto number = [&fields](const char *name) -> std::optional<double> {
        const QJsonValue value = fields.value(QLatin1String(name));
        return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
    };
    // A name is kept as QuoteName cleans it: the host may send one long
    // enough to stall every paint of its row.
    const auto text = [&fields](const char *name) -> std::optional<QString> {
        const QJsonValue value = fields.value(QLatin1String(name));
        return value.isString() ? QuoteName::cleaned(value.toString()) : std::nullopt;
    };
    CachedQuote quote;
    quote.price = price.toDouble();
    quote.previousClose = number("chartPreviousClose");
    if (!quote.previousClose)
        quote.previousClose = number("previousClose");
    quote.name = text("shortName");
    if (!quote.name)
        quote.name = text("longName");
    quote.fetchedAt = now;
    return quote;
}

double StockPriceService::freshnessIntervalOf(const QString &ticker) const
{
    return freshnessInterval(m_unchangedCount.value(key(ticker), 0));
}

double StockPriceService::ageOf(const CachedQuote &quote) const
{
    return double(quote.fetchedAt.msecsTo(m_clock.now())) / 1000.0;
}

std::optional<CachedQuote> StockPriceService::freshQuote(const QString &ticker) const
{
    const auto found = m_cache.constFind(key(ticker));
    if (found == m_cache.constEnd() || ageOf(*found) >= freshnessIntervalOf(ticker))
        return std::nullopt;
    return *found;
}

bool StockPriceService::needsRefresh(const QString &ticker) const
{
    const QString k = key(ticker);
    if (m_inFlight.contains(k))
        return false;
    const double interval = freshnessIntervalOf(k);
    // A failed ticker waits one interval, measured from the failure.
    const auto failure = m_failures.constFind(k);
    if (failure != m_failures.constEnd() &&
        interval > double(failure->lastAttemptAt.msecsTo(m_clock.now())) / 1000.0)
        return false;
    const auto quote = m_cache.constFind(k);
    if (quote == m_cache.constEnd())
        return true;
    return ageOf(*quote) >= interval;
}

StockPriceService::FetchState StockPriceService::state(const QString &ticker) const
{
    const QString k = key(ticker);
    const bool failed = m_failures.contains(k);
    if (const auto quote = m_cache.constFind(k); quote != m_cache.constEnd()) {
        if (ageOf(*quote) < freshnessIntervalOf(k))
            return FetchState{FetchState::Kind::loaded, *quote, {}};
        // An expired quote stays on show, marked, while its ticker is failing.
        if (failed)
            return FetchState{FetchState::Kind::stale, *quote, {}};
    }
    if (m_inFlight.contains(k))
        return FetchState{};
    if (failed) {
        return FetchState{FetchState::Kind::error, std::nullopt,
                          m_noWebRequests.isEmpty()
                              ? QStringLiteral("Unavailable")
                              : QStringLiteral("Web requests are unavailable: %1").arg(m_noWebRequests)};
    }
    return FetchState{};
}

void StockPriceService::request(const QStringList &tickers)
{
    QStringList due;
    QSet<QString> seen;
    for (const QString &ticker : tickers) {
        if (seen.contains(ticker))
            continue;
        seen.insert(ticker);
        if (needsRefresh(ticker))
            due.append(ticker);
    }
    if (due.isEmpty())
        return;
    for (const QString &ticker : due) {
        const QString k = key(ticker);
        m_inFlight.insert(k);
        ++m_fetchesOut[k];
        Q_EMIT inFlightChanged(k);
    }
    QTimer::singleShot(0, this, [this, due] { refresh(due); });
}

void StockPriceService::refresh(const QStringList &tickers)
{
    if (m_session.isCircuitOpen()) {
        // Nothing is sent while the client refuses everything: the tickers
        // give up their turn, and only those without a quote show a failure.
        for (const QString &ticker : tickers) {
            const QString k = key(ticker);
            const bool ended = fetchEnded(k);
            const bool failed = !m_cache.contains(k);
            if (failed)
                recordFailure(k, 0);
            if (ended)
                Q_EMIT inFlightChanged(k);
            if (failed)
                Q_EMIT failuresChanged(k);
        }
        return;
    }
    // All tickers together; each result is merged as soon as it is in.
    startFetches(tickers, 0);
}

void StockPriceService::startFetches(const QStringList &tickers, qsizetype from)
{
    // A few per turn of the event loop: starting hundreds of requests in one
    // go would hold up everything else on the main thread.
    constexpr qsizetype fetchesPerTurn = 4;
    const qsizetype end = std::min(from + fetchesPerTurn, tickers.size());
    for (qsizetype i = from; i < end; ++i)
        attempt(std::make_shared<QuoteFetch>(QuoteFetch{tickers.at(i), key(tickers.at(i)), 0}));
    if (end < tickers.size())
        QTimer::singleShot(0, this, [this, tickers, end] { startFetches(tickers, end); });
}

void StockPriceService::attempt(const std::shared_ptr<QuoteFetch> &fetch)
{
    const std::optional<QUrl> url = chartUrl(m_session.hosts().primary, fetch->ticker);
    if (!url) {
        merge(fetch->key, std::nullopt);
        return;
    }
    m_session.fetch(*url, [self = QPointer<StockPriceService>(this), fetch](const YahooSession::Reply &reply) {
        if (self)
            self->answered(fetch, reply.body, reply.error);
    });
}

void StockPriceService::answered(const std::shared_ptr<QuoteFetch> &fetch, const QByteArray &body,
                                 const std::optional<YahooError> &error)
{
    if (!error) {
        const std::variant<CachedQuote, ChartError> parsed = parseChart(body, m_clock.now());
        if (const CachedQuote *quote = std::get_if<CachedQuote>(&parsed)) {
            merge(fetch->key, *quote);
        } else if (std::get<ChartError>(parsed) == ChartError::wrongShape) {
            // Another attempt would bring the same answer.
            qCWarning(log::stockPrice, "Parse error for %s", qUtf8Printable(fetch->ticker));
            merge(fetch->key, std::nullopt);
        } else {
            retry(fetch);
        }
        return;
    }
    // No attempt can help a program that makes no web requests: the row
    // says so, and why, at once.
    if (!error->noWebRequests.isEmpty()) {
        m_noWebRequests = error->noWebRequests;
        merge(fetch->key, std::nullopt);
        return;
    }
    switch (error->kind) {
    case YahooError::Kind::tickerNotFound:
    case YahooError::Kind::circuitOpen:
    // An answer past its cap would come again as large: no other attempt.
    case YahooError::Kind::tooLarge:
        merge(fetch->key, std::nullopt);
        return;
    case YahooError::Kind::rateLimited:
        m_delays.after(rateLimitWait, this, [this, fetch] { retry(fetch); });
        return;
    default:
        retry(fetch);
        return;
    }
}

void StockPriceService::retry(const std::shared_ptr<QuoteFetch> &fetch)
{
    if (fetch->attempt >= 2) {
        merge(fetch->key, std::nullopt);
        return;
    }
    ++fetch->attempt;
    m_delays.after(attemptWaits[fetch->attempt], this, [this, fetch] { attempt(fetch); });
}

void StockPriceService::recordFailure(const QString &key, qint64 attempts)
{
    m_failures.insert(key, FailureRecord{attempts, m_clock.now()});
}

bool StockPriceService::fetchEnded(const QString &key)
{
    // Two spellings of one ticker are fetched apart under one key: it is in
    // flight until the last of them has ended.
    const auto out = m_fetchesOut.find(key);
    if (out != m_fetchesOut.end() && --out.value() > 0)
        return false;
    m_fetchesOut.remove(key);
    m_inFlight.remove(key);
    return true;
}

void StockPriceService::merge(const QString &key, const std::optional<CachedQuote> &quote)
{
    // Every write first, then the announcements: a view that asks for a
    // refresh when it hears of one must find the ticker as this merge
    // leaves it, or it would see an expired quote out of flight and fetch
    // it again.
    const bool ended = fetchEnded(key);
    if (!quote) {
        // The last good quote and its count stay as they were.
        recordFailure(key, 3);
        if (ended)
            Q_EMIT inFlightChanged(key);
        Q_EMIT failuresChanged(key);
        return;
    }
    const auto cached = m_cache.constFind(key);
    // Exact equality on purpose: only a price that did not move at all
    // lengthens the interval (and a NaN equals nothing).
    const bool unchanged = cached != m_cache.constEnd() && cached->price == quote->price;
    m_unchangedCount.insert(key, unchanged ? m_unchangedCount.value(key, 0) + 1 : 0);
    m_cache.insert(key, *quote);
    m_failures.remove(key);
    if (ended)
        Q_EMIT inFlightChanged(key);
    Q_EMIT unchangedCountChanged(key);
    Q_EMIT cacheChanged(key);
    Q_EMIT failuresChanged(key);
}

} // namespace tessaly

#include "moc_StockPriceService.cpp"
