/*
 * Turns a stock item's text and the price service's state for it into the strings a row shows. The
 * text goes through tickerOf(), and its result goes to of() with the state; of() picks the form
 * and fills just the fields that form uses, formatting numbers through fixed2(). texts() then
 * reads the fields back by form, so form and fields must be set together. Nothing here keeps state
 * between calls.
 */
#include "StockRow.h"

#include <QCoreApplication>

#include <array>
#include <charconv>

namespace tessaly {

namespace {

// Line breaks are control characters, not space separators, so they fail this test; a no-break
// space passes it.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString StockRow::tickerOf(const QString &content)
{
    qsizetype start = 0;
    qsizetype end = content.size();
    while (start < end && isBlank(content.at(start)))
        ++start;
    // Stops at start, so content that is all blank gives an empty ticker, which of() turns into
    // Form::none.
    while (end > start && isBlank(content.at(end - 1)))
        --end;
    return content.mid(start, end - start).toUpper();
}

QString StockRow::fixed2(double value)
{
    // std::to_chars rounds the exact binary value as printf does, but
    // ignores the locale that QCoreApplication sets for the C library; and
    // QString::asprintf rounds differently.
    std::array<char, 400> buffer;
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, so the buffer holds any finite value. No terminating null is written: the
    // length comes from end.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

StockRow StockRow::of(const QString &ticker, const StockPriceService::FetchState &state)
{
    StockRow row;
    if (ticker.isEmpty())
        return row;
    row.ticker = ticker;
    using Kind = StockPriceService::FetchState::Kind;
    switch (state.kind) {
    case Kind::loaded:
    case Kind::stale: {
        if (!state.quote) {
            row.form = Form::loading;
            return row;
        }
        const CachedQuote &quote = *state.quote;
        row.form = state.kind == Kind::loaded ? Form::quote : Form::quoteStale;
        // Isolated from the ticker and the price around it wherever the
        // row is drawn or read out; the quote keeps the name bare, as
        // copies and exports give it.
        if (quote.name)
            row.name = QChar(0x2068) + *quote.name + QChar(0x2069);
        row.price = fixed2(quote.price);
        // Keeps the division below from a zero close.
        if (quote.previousClose && *quote.previousClose > 0) {
            const double change = quote.price - *quote.previousClose;
            const double percent = change / *quote.previousClose * 100;
            // Taken before rounding: a close of 200 and a price of 197 give "-3.00 (-1.50%)", the
            // minus coming from fixed2(), while an unmoved price gives "+0.00 (0.00%)".
            row.rising = change >= 0;
            row.change = QCoreApplication::translate("StockRow", "%1%2 (%3%)")
                             .arg(*row.rising ? QStringLiteral("+") : QString(), fixed2(change), fixed2(percent));
        }
        return row;
    }
    case Kind::error:
        row.form = Form::unavailable;
        row.message = state.message;
        return row;
    case Kind::loading:
        row.form = Form::loading;
        return row;
    }
    return row;
}

QStringList StockRow::texts() const
{
    switch (form) {
    case Form::none:
        return {};
    case Form::quote:
    case Form::quoteStale: {
        QStringList texts{ticker};
        if (name)
            texts.append(*name);
        texts.append(price);
        if (change)
            texts.append(*change);
        return texts;
    }
    case Form::loading:
        return {ticker};
    case Form::unavailable:
        return {ticker, message.isEmpty() ? QCoreApplication::translate("StockRow", "Unavailable") : message};
    }
    return {};
}

QString StockRow::formName(Form form)
{
    switch (form) {
    case Form::none:
        return QStringLiteral("none");
    case Form::quote:
        return QStringLiteral("quote");
    case Form::quoteStale:
        return QStringLiteral("quoteStale");
    case Form::loading:
        return QStringLiteral("loading");
    case Form::unavailable:
        return QStringLiteral("unavailable");
    }
    return QString();
}

} // namespace tessaly
