#pragma once

#include "YahooError.h"

#include "rendered/CachedQuote.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tessaly {

class Clock;
class DelayScheduler;
class YahooSession;

// The process's keeper of live stock quotes. Views ask it to refresh the
// tickers they show (request), read its quotes (cache) and ask what to show
// for a ticker (state). It fetches a ticker only when it is due: its quote
// is older than its freshness interval, which grows while the price does not
// move, and a failed ticker waits one interval before it is tried again.
// Each fetch makes up to three attempts through the quote client; results
// are merged one at a time as they come in.
//
// Tickers are keyed upper-cased (full Unicode mapping, no trimming); the
// chart URL carries the ticker as the caller wrote it, once it has passed
// the check of chartUrl().
//
// Every change of one of the four collections is announced by that
// collection's signal with the ticker key, also when the value stays the
// same, so that a view can redraw exactly when something it read was
// written.
//
// Main thread only.
class StockPriceService : public QObject {
    Q_OBJECT
public:
    // The last failure of a ticker since its last success.
    struct FailureRecord {
        // 3 when a fetch yielded no quote, 0 when the fetch was skipped
        // because the quote client's circuit was open.
        qint64 attempts = 0;
        QDateTime lastAttemptAt;

        bool operator==(const FailureRecord &other) const = default;
    };

    // What a view shows for a ticker.
    struct FetchState {
        enum class Kind {
            loaded,  // a fresh quote
            stale,   // an expired quote of a ticker whose last fetch failed
            error,   // no quote and a failure: "Unavailable"
            loading, // every other case
        };
        Kind kind = Kind::loading;
        std::optional<CachedQuote> quote; // loaded and stale
        // error: "Unavailable", or "Web requests are unavailable: " and why
        // when the program can make none.
        QString message;

        bool operator==(const FetchState &other) const = default;
    };

    // The waits before the first, second and third attempt.
    static constexpr std::chrono::seconds attemptWaits[3] = {std::chrono::seconds(0), std::chrono::seconds(5),
                                                             std::chrono::seconds(15)};
    static constexpr std::chrono::seconds rateLimitWait{30};

    StockPriceService(YahooSession &session, const Clock &clock, const DelayScheduler &delays,
                      QObject *parent = nullptr);
    ~StockPriceService() override;

    // The process's service over YahooSession::shared(), the system clock and
    // real waits; made on first use, never destroyed.
    static StockPriceService &shared();

    // The key of a ticker: upper-cased, nothing trimmed.
    static QString key(const QString &ticker) { return ticker.toUpper(); }
    // min(60 x 2^n, 600) seconds for n unchanged fetches in a row.
    static double freshnessInterval(qint64 unchangedCount);
    // Whether a ticker may go into a chart URL: 1 to 20 ASCII letters,
    // digits, ".", "-", "^" or "=", starting with a letter, a digit or "^".
    static bool isValidTicker(const QString &ticker);
    // The chart request of a ticker on a base URL, the ticker percent-encoded
    // as one path segment; none for a ticker that fails the check.
    static std::optional<QUrl> chartUrl(const QUrl &base, const QString &ticker);

    enum class ChartError { notJson, wrongShape };
    // The quote in a chart answer, fetched at `now`; wrongShape when the
    // answer is JSON without a number at chart.result[0].meta.regularMarketPrice.
    static std::variant<CachedQuote, ChartError> parseChart(const QByteArray &body, const QDateTime &now);

    const QuoteTable &cache() const { return m_cache; }
    const QSet<QString> &inFlight() const { return m_inFlight; }
    const QHash<QString, FailureRecord> &failures() const { return m_failures; }
    const QHash<QString, qint64> &unchangedCount() const { return m_unchangedCount; }

    // The freshness interval of a ticker, by its unchanged count.
    double freshnessIntervalOf(const QString &ticker) const;
    // The cached quote while it is fresh (younger than its interval).
    std::optional<CachedQuote> freshQuote(const QString &ticker) const;
    bool needsRefresh(const QString &ticker) const;
    FetchState state(const QString &ticker) const;

    // Marks the due tickers in flight and starts fetching them on a later
    // turn of the event loop; returns at once. Tickers that are fresh, in
    // flight or waiting after a failure are left alone, so callers may ask
    // as often as they like. Equal texts count once.
    void request(const QStringList &tickers);

Q_SIGNALS:
    // One per collection, with the key written.
    void cacheChanged(const QString &key);
    void inFlightChanged(const QString &key);
    void failuresChanged(const QString &key);
    void unchangedCountChanged(const QString &key);

private:
    struct QuoteFetch;

    void refresh(const QStringList &tickers);
    void startFetches(const QStringList &tickers, qsizetype from);
    void attempt(const std::shared_ptr<QuoteFetch> &fetch);
    void answered(const std::shared_ptr<QuoteFetch> &fetch, const QByteArray &body,
                  const std::optional<YahooError> &error);
    void retry(const std::shared_ptr<QuoteFetch> &fetch);
    void merge(const QString &key, const std::optional<CachedQuote> &quote);
    // True when the key has left flight (its last fetch ended); the caller
    // announces it once its other writes are done.
    bool fetchEnded(const QString &key);
    // Writes the record only; the caller announces it.
    void recordFailure(const QString &key, qint64 attempts);
    double ageOf(const CachedQuote &quote) const;

    YahooSession &m_session;
    const Clock &m_clock;
    const DelayScheduler &m_delays;

    QuoteTable m_cache;
    QSet<QString> m_inFlight;
    // Fetches started and not yet ended, by key.
    QHash<QString, int> m_fetchesOut;
    QHash<QString, FailureRecord> m_failures;
    // Why the program can make no web requests, once a fetch found so;
    // empty otherwise.
    QString m_noWebRequests;
    QHash<QString, qint64> m_unchangedCount;
};

} // namespace tessaly
