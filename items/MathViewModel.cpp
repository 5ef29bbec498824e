/*
 * Keeps the results of a math item or block in step with its lines and with the stock quotes they
 * name. New lines, changed quotes and a moved clock all lead to evaluate(), which collects the
 * tickers, requests them, builds the variables from fresh quotes and then signals. The timer is a
 * separate path: it only requests quotes, and new results come when quotesChanged() is called.
 */
#include "MathViewModel.h"

#include "QuoteFreshness.h"

namespace tessaly {

MathViewModel::MathViewModel(Mode mode, Sources sources, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_sources(std::move(sources))
{
    // Only sets the period; the timer stays stopped until setShown() starts it.
    m_refresh.setInterval(refreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &MathViewModel::requestRefresh);
}

void MathViewModel::setLines(const QStringList &lines)
{
    // Without m_hasLines, a first call with an empty list would equal the initial m_lines and
    // never be evaluated.
    if (m_hasLines && lines == m_lines)
        return;
    m_lines = lines;
    m_hasLines = true;
    evaluate();
}

MathEvaluator::MathContext MathViewModel::quoteContext(const QSet<QString> &tickers, const QuoteTable &quotes,
                                                       const std::function<qint64(const QString &)> &unchangedCount,
                                                       const QDateTime &now)
{
    MathEvaluator::MathContext context;
    for (const QString &ticker : tickers) {
        // Quotes are keyed in upper case and variables in lower case: "Abc" is looked up as "ABC"
        // and set as "$abc".
        const QString key = ticker.toUpper();
        const auto quote = quotes.constFind(key);
        if (quote == quotes.constEnd())
            continue;
        // With no count source the count is 0, which gives the shortest freshness interval, 60
        // seconds.
        const qint64 unchanged = unchangedCount ? unchangedCount(key) : 0;
        if (QuoteFreshness::isFresh(*quote, unchanged, now))
            context.set(QLatin1Char('$') + ticker.toLower(), quote->price);
    }
    return context;
}

void MathViewModel::evaluate()
{
    if (!m_hasLines)
        return;
    ++m_evaluations;
    m_tickers = MathEvaluator::extractTickers(m_lines);
    if (m_sources.request)
        m_sources.request(m_tickers);
    MathEvaluator::MathContext context;
    // Lines that name no ticker read no quotes.
    if (!m_tickers.isEmpty() && m_sources.quotes) {
        context = quoteContext(m_tickers, m_sources.quotes(), m_sources.unchangedCount,
                               m_sources.now ? m_sources.now() : QDateTime::currentDateTimeUtc());
    }
    const MathEvaluator evaluator;
    // value(0) yields an empty string for an empty list, where indexing would be out of range.
    if (m_mode == Mode::item)
        m_itemResult = evaluator.evaluate(m_lines.value(0), context);
    else
        m_blockResults = evaluator.evaluateBlock(m_lines, context);
    Q_EMIT evaluated();
}

void MathViewModel::quotesChanged(const QSet<QString> &tickers)
{
    if (m_tickers.intersects(tickers))
        evaluate();
}

void MathViewModel::clockMoved()
{
    if (!m_tickers.isEmpty())
        evaluate();
}

void MathViewModel::setShown(bool shown)
{
    if (m_mode != Mode::block)
        return;
    if (!shown) {
        m_refresh.stop();
        return;
    }
    // Showing again while the timer runs keeps both its countdown and the tickers already chosen.
    if (m_refresh.isActive())
        return;
    // The tickers of the lines as they are now; later edits do not change
    // what this showing asks for.
    m_refreshTickers = MathEvaluator::extractTickers(m_lines);
    if (m_refreshTickers.isEmpty())
        return;
    // The timer first fires after a full interval, so the first request is made here.
    requestRefresh();
    m_refresh.start();
}

void MathViewModel::requestRefresh()
{
    if (m_sources.request)
        m_sources.request(m_refreshTickers);
}

} // namespace tessaly

#include "moc_MathViewModel.cpp"
