#pragma once

#include "rendered/CachedQuote.h"

#include <QDateTime>

namespace tessaly {

// How long a fetched quote counts as current: 60 seconds, doubled for each
// fetch in a row that brought the same price, at most 600 seconds (60, 120,
// 240, 480, then 600 from four unchanged fetches on).
class QuoteFreshness {
public:
    QuoteFreshness() = delete;

    // Seconds; any count, negative ones as 0.
    static double interval(qint64 unchangedCount);
    // Younger than its interval (strictly), measured at `now`.
    static bool isFresh(const CachedQuote &quote, qint64 unchangedCount, const QDateTime &now);
    // Seconds from fetch to `now` (negative when fetched "later").
    static double age(const CachedQuote &quote, const QDateTime &now);
};

} // namespace tessaly
