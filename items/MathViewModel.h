#pragma once

#include "TessalyCore/MathEvaluator.h"
#include "rendered/CachedQuote.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tessaly {

class Clock;

// The results behind a math item or a math block, kept between drawings:
// the lines are evaluated when they are set and changed, when the settings
// change, and when a quote of a ticker they name changes; never when they
// are only drawn. Every evaluation asks the stock service for the tickers
// the lines name (also for none), and uses a ticker's price only while its
// quote is fresh: otherwise the core reports the price unavailable.
//
// A block also asks again every 30 seconds while it is shown, for the
// tickers its lines named when it came into view.
//
// Main thread only.
class MathViewModel : public QObject {
    Q_OBJECT
public:
    // What the model reads of the stock service, and the clock it measures
    // the quotes' age by.
    struct Sources {
        std::function<QuoteTable()> quotes;
        std::function<qint64(const QString &ticker)> unchangedCount;
        std::function<void(const QSet<QString> &tickers)> request;
        std::function<QDateTime()> now;
    };

    enum class Mode { item, block };

    MathViewModel(Mode mode, Sources sources, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Evaluates at once when the lines differ from those held (an item has
    // one line).
    void setLines(const QStringList &lines);
    const QStringList &lines() const { return m_lines; }
    // Upper-cased, without "$".
    const QSet<QString> &tickers() const { return m_tickers; }

    // An item's result (nothing before the first evaluation).
    const std::optional<MathEvaluator::Result> &itemResult() const { return m_itemResult; }
    // A block's results, one per line.
    const QList<MathEvaluator::BlockLineResult> &blockResults() const { return m_blockResults; }

    // Evaluates again.
    void evaluate();
    // Evaluates again when one of these (upper-cased) tickers is named.
    void quotesChanged(const QSet<QString> &tickers);
    // The clock was moved: the quotes' ages changed.
    void clockMoved();
    int evaluationCount() const { return m_evaluations; }

    // The block's repeated request, from coming into view to leaving it.
    void setShown(bool shown);
    bool isRefreshing() const { return m_refresh.isActive(); }
    void setRefreshInterval(int ms) { m_refresh.setInterval(ms); }
    static constexpr int refreshIntervalMs = 30000;

    // The variables the quotes give: "$" and the lower-cased ticker for
    // each named ticker whose quote is fresh.
    static MathEvaluator::MathContext quoteContext(const QSet<QString> &tickers, const QuoteTable &quotes,
                                                   const std::function<qint64(const QString &)> &unchangedCount,
                                                   const QDateTime &now);

Q_SIGNALS:
    // After every evaluation.
    void evaluated();

private:
    void requestRefresh();

    Mode m_mode;
    Sources m_sources;
    QStringList m_lines;
    bool m_hasLines = false;
    QSet<QString> m_tickers;
    std::optional<MathEvaluator::Result> m_itemResult;
    QList<MathEvaluator::BlockLineResult> m_blockResults;
    int m_evaluations = 0;
    QTimer m_refresh;
    QSet<QString> m_refreshTickers;
};

} // namespace tessaly
