#pragma once

#include "StockPriceService.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// What one stock row shows for a ticker in a quote state: the ticker, the
// company name, the price and the change against the previous close; or a
// loading or unavailable form of the row. Numbers are written as C's "%.2f"
// writes them, whatever the user's locale.
struct StockRow {
    enum class Form {
        none,        // an empty ticker: no row at all
        quote,       // a fresh quote
        quoteStale,  // an expired quote while fetching fails, dimmed, with a clock
        loading,     // a spinner and the ticker
        unavailable, // a warning, the ticker and "Unavailable"
    };

    Form form = Form::none;
    QString ticker;
    // Quote forms, when the quote has one: its direction isolated (U+2068
    // before, U+2069 after).
    std::optional<QString> name;
    QString price;                 // quote forms
    std::optional<QString> change; // quote forms with a previous close above 0: "+1.50 (1.50%)"
    // Whether the change line is drawn green (the price did not fall) or
    // red; none without a change line.
    std::optional<bool> rising;
    // The unavailable form: what it says after the ticker ("Unavailable",
    // or why web requests cannot be made); "Unavailable" when empty.
    QString message;

    // The ticker of a stock item: its content without leading and trailing
    // space separators and tabs (line breaks stay), upper-cased.
    static QString tickerOf(const QString &content);
    // Two decimals after a full stop, no grouping, rounded as C rounds.
    static QString fixed2(double value);
    static StockRow of(const QString &ticker, const StockPriceService::FetchState &state);

    // The row's texts in reading order: ticker, name, price, change line;
    // or ticker and its message ("Unavailable"); or the ticker alone while
    // loading.
    QStringList texts() const;
    // "quote", "quoteStale", "loading", "unavailable", or "none".
    static QString formName(Form form);

    bool operator==(const StockRow &other) const = default;
};

} // namespace tessaly
