#pragma once

#include "TessalyCore/InlineFormatter.h"

#include <QList>

namespace tessaly {

// A stretch of text: location and length in UTF-16 units.
using Utf16Range = InlineFormat::Range;

// Carries positions in a source text to positions in a text made from it by
// changes of length (the stylizer's replacements), so that ranges found in
// the source (inline formatting) can be laid onto the result.
//
// Each shift says: a source position at or after `position`, and before the
// next shift's, moves by `delta` (result position minus source position).
// Positions strictly ascend; before the first shift nothing moves; no shifts
// at all means no change altered the length.
struct RangeMap {
    struct Shift {
        qsizetype position = 0;
        qsizetype delta = 0;
        bool operator==(const Shift &other) const = default;
    };

    QList<Shift> shifts;

    // The delta in force at a source position: that of the last shift at or
    // before it, 0 before the first.
    qsizetype delta(qsizetype sourcePosition) const;
    // The position in the result, never below 0.
    qsizetype map(qsizetype sourcePosition) const;
    // Both ends mapped; an end that falls before the start gives length 0.
    Utf16Range map(Utf16Range sourceRange) const;
    // The stretch of the result that the characters of a source range
    // became. map() moves an end by the delta in force at it, so a range
    // that starts where a change begins (its first characters replaced by
    // a glyph) starts that many units early, on the characters before it;
    // here each end is the place right after the source character before
    // it: a change that begins at the start is inside the stretch, one that
    // begins at the end is outside. An end inside a change is carried to
    // the start of what the change wrote, or before it.
    Utf16Range mapCharacters(Utf16Range sourceRange) const;

    bool operator==(const RangeMap &other) const = default;
};

} // namespace tessaly
