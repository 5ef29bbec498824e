#pragma once

// The cuts the layout makes in runs of marks (StackedMarks, ZeroWidthMarks)
// as plain (position, length) pairs, to compare with a table of cases.

#include "TessalyCore/StackedMarks.h"

#include <QList>

#include <utility>
#include <vector>

namespace tessaly::test {

using MarkCuts = std::vector<std::pair<qsizetype, qsizetype>>;

inline MarkCuts rangesOf(const QList<StackedMarks::Cut> &cuts)
{
    MarkCuts found;
    for (const StackedMarks::Cut &cut : cuts)
        found.emplace_back(cut.position, cut.length);
    return found;
}

} // namespace tessaly::test
