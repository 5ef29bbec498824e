#include "QuoteFreshness.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

double QuoteFreshness::interval(qint64 unchangedCount)
{
    // In floating point: counts grow without bound and 2^n must not overflow.
    const double doublings = double(std::max<qint64>(unchangedCount, 0));
    return std::min(60.0 * std::pow(2.0, doublings), 600.0);
}

double QuoteFreshness::age(const CachedQuote &quote, const QDateTime &now)
{
    return double(quote.fetchedAt.msecsTo(now)) / 1000.0;
}

bool QuoteFreshness::isFresh(const CachedQuote &quote, qint64 unchangedCount, const QDateTime &now)
{
    return quote.fetchedAt.isValid() && age(quote, now) < interval(unchangedCount);
}

} // namespace tessaly
