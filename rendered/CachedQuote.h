#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace tessaly {

// The last quote fetched for a ticker, as the stock service keeps it.
struct CachedQuote {
    double price = 0;
    std::optional<double> previousClose;
    std::optional<QString> name;
    QDateTime fetchedAt;

    bool operator==(const CachedQuote &other) const = default;
};

// Quotes by upper-case ticker symbol ("AAPL"), as the copy builders and the
// exports read them.
using QuoteTable = QHash<QString, CachedQuote>;

} // namespace tessaly
