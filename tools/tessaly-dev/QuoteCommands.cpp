// quote TICKER ... [--then TICKER ...]: the process's stock service asked
// for groups of tickers one after another, each until none of its tickers is
// in flight; one JSON line per ticker after each group.

#include "DevCommand.h"

#include "TessalyCore/JsonWriter.h"
#include "items/StockPriceService.h"
#include "items/StockRow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace tessaly::dev {
namespace {

// Longer than the slowest fetch: three rate-limited attempts with their
// waits, each request at its time limit.
constexpr int groupLimitMs = 15 * 60 * 1000;

// The switch has no default, so a compiler can warn when a kind is added without a name. A value
// outside the listed kinds gives an empty string.
QString stateName(StockPriceService::FetchState::Kind kind)
{
    switch (kind) {
    case StockPriceService::FetchState::Kind::loaded:
        return QStringLiteral("loaded");
    case StockPriceService::FetchState::Kind::stale:
        return QStringLiteral("stale");
    case StockPriceService::FetchState::Kind::error:
        return QStringLiteral("error");
    case StockPriceService::FetchState::Kind::loading:
        return QStringLiteral("loading");
    }
    return QString();
}

// Writes null for a missing number rather than leaving the key out, so each line carries the same
// keys.
void addNumber(JsonWriter &json, const QString &key, std::optional<double> value)
{
    if (value)
        json.add(key, *value);
    else
        json.addNull(key);
}

QString tickerJson(qint64 round, const QString &ticker, const StockPriceService &service)
{
    // Looked up once, so the raw fields and the row below describe the same state. Without a
    // quote, price, previousClose and name are all null.
    const StockPriceService::FetchState state = service.state(ticker);
    const StockRow row = StockRow::of(StockRow::tickerOf(ticker), state);
    JsonWriter json;
    json.add(QStringLiteral("round"), round);
    json.add(QStringLiteral("ticker"), ticker);
    json.add(QStringLiteral("state"), stateName(state.kind));
    // The explicit optional is needed because a plain double and nullopt have no common type in a
    // conditional expression.
    addNumber(json, QStringLiteral("price"), state.quote ? std::optional<double>(state.quote->price) : std::nullopt);
    addNumber(json, QStringLiteral("previousClose"), state.quote ? state.quote->previousClose : std::nullopt);
    json.add(QStringLiteral("name"), state.quote ? state.quote->name : std::nullopt);
    // The array is already JSON text; add would write it as one quoted string.
    json.addRaw(QStringLiteral("row"), JsonWriter::array(row.texts()));
    if (row.rising)
        json.add(QStringLiteral("rising"), *row.rising);
    else
        json.addNull(QStringLiteral("rising"));
    return json.toString();
}

int quoteCommand(Args &args)
{
    // Starts with one empty group, so last() is valid for the first ticker. "A B --then C" becomes
    // the groups [A, B] and [C].
    QList<QStringList> groups{{}};
    for (const QString &arg : args.takeRest()) {
        if (arg == QLatin1String("--then"))
            groups.append(QStringList());
        else
            groups.last().append(arg);
    }
    // Every group is checked before the first request, so a leading, trailing or doubled --then,
    // or no ticker at all, fails with nothing fetched.
    for (const QStringList &group : std::as_const(groups)) {
        if (group.isEmpty())
            throw UsageError(QStringLiteral("every group needs at least one ticker"));
    }

    StockPriceService &service = StockPriceService::shared();
    qint64 round = 0;
    for (const QStringList &group : std::as_const(groups)) {
        ++round;
        service.request(group);
        // inFlight() is searched by key, so each ticker as typed goes through key() first. Tickers
        // outside this group do not hold up the wait.
        const auto busy = [&service, &group] {
            for (const QString &ticker : group) {
                if (service.inFlight().contains(StockPriceService::key(ticker)))
                    return true;
            }
            return false;
        };
        // The limit starts anew for each group rather than covering the whole command.
        const QDeadlineTimer limit(groupLimitMs);
        // Events have to run here for fetches to make progress; busy() is asked again after each
        // turn.
        while (busy() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // Asked once more because the loop may also end on the deadline: a group that finished
        // just then still counts as done. The lines of earlier groups have already been written
        // when this throws.
        if (busy())
            throw CommandFailure(QStringLiteral("quotes still in flight after %1 minutes").arg(groupLimitMs / 60'000));
        for (const QString &ticker : group)
            writeLine(tickerJson(round, ticker, service));
    }
    return 0;
}

const CommandRegistrar quoteCommands{
    {QStringLiteral("quote"),
     QStringLiteral("quote TICKER ... [--then TICKER ...] ...  (each group one request of the stock service, run until "
                    "none of its tickers is in flight; then one JSON line per ticker: round, ticker, state, price, "
                    "previousClose, name, row, rising)"),
     quoteCommand},
};

} // namespace
} // namespace tessaly::dev
