/*
 * Looks up how far a source position has moved and applies that to single positions and to ranges.
 */
#include "RangeMap.h"

#include <algorithm>

namespace tessaly {

qsizetype RangeMap::delta(qsizetype sourcePosition) const
{
    // Finds the first shift beyond the position; the one before it is in force. This relies on the
    // shifts being sorted by position.
    const auto after = std::upper_bound(shifts.cbegin(), shifts.cend(), sourcePosition,
                                        [](qsizetype position, const Shift &shift) { return position < shift.position; });
    return after == shifts.cbegin() ? 0 : std::prev(after)->delta;
}

qsizetype RangeMap::map(qsizetype sourcePosition) const
{
    return std::max<qsizetype>(0, sourcePosition + delta(sourcePosition));
}

Utf16Range RangeMap::map(Utf16Range sourceRange) const
{
    const qsizetype start = map(sourceRange.location);
    const qsizetype end = map(sourceRange.end());
    return {start, std::max<qsizetype>(0, end - start)};
}

Utf16Range RangeMap::mapCharacters(Utf16Range sourceRange) const
{
    // With "a 1/2 b" and a shift of -2 at 2, the characters 2 to 5 become 2 to 3, the glyph alone;
    // map() would give 0 to 3.
    const auto after = [this](qsizetype sourcePosition) {
        return sourcePosition <= 0 ? 0 : std::max<qsizetype>(0, sourcePosition + delta(sourcePosition - 1));
    };
    const qsizetype start = after(sourceRange.location);
    const qsizetype end = after(sourceRange.end());
    return {start, std::max<qsizetype>(0, end - start)};
}

} // namespace tessaly
