#include "PaperPattern.h"

#include <cmath>
#include <limits>
#include <optional>

namespace tessaly {

namespace {

struct Span {
    int first;
    int last;
};

// The grid lines from the one at or before `from` to the one at or after
// `to`, never before the origin; none when they cannot be counted.
std::optional<Span> gridSpan(qreal from, qreal to, qreal origin, qreal cell)
{
    const double first = std::max(std::floor((from - origin) / cell), 0.0);
    const double last = std::ceil((to - origin) / cell);
    constexpr double intMax = double(std::numeric_limits<int>::max());
    if (!std::isfinite(first) || !std::isfinite(last) || last > intMax || last < first)
        return std::nullopt;
    return Span{int(first), int(last)};
}

// Where a dash pattern of one cell's period stands at `position`, so that
// every stroke is dashed as if it began at the origin.
qreal phaseAt(qreal position, qreal origin, qreal cell)
{
    const qreal phase = std::fmod(position - origin, cell);
    return phase < 0 ? phase + cell : phase;
}

constexpr double maxMarks = 1'000'000;

} // namespace

PaperPattern::Drawing PaperPattern::drawing(PaperStyle style, const QRectF &dirty, QPointF origin, qreal cell)
{
    Drawing drawing;
    if (style == PaperStyle::none || !std::isfinite(cell) || cell <= 0 || !dirty.isValid())
        return drawing;
    const std::optional<Span> rows = gridSpan(dirty.top(), dirty.bottom(), origin.y(), cell);
    const std::optional<Span> columns = gridSpan(dirty.left(), dirty.right(), origin.x(), cell);
    if (!rows || !columns)
        return drawing;
    // A grid that fine is no pattern, and would take long to draw.
    const double rowCount = double(rows->last) - rows->first + 1;
    const double columnCount = double(columns->last) - columns->first + 1;
    if (rowCount * columnCount > maxMarks)
        return drawing;

    const auto rowY = [&](int row) { return origin.y() + row * cell; };
    const auto columnX = [&](int column) { return origin.x() + column * cell; };
    const auto rowLines = [&] {
        Stroke stroke;
        for (int row = rows->first; row <= rows->last; ++row)
            stroke.lines.append(QLineF(dirty.left(), rowY(row), dirty.right(), rowY(row)));
        return stroke;
    };
    const auto columnLines = [&] {
        Stroke stroke;
        for (int column = columns->first; column <= columns->last; ++column)
            stroke.lines.append(QLineF(columnX(column), dirty.top(), columnX(column), dirty.bottom()));
        return stroke;
    };

    switch (style.kind()) {
    case PaperStyle::none:
        break;
    case PaperStyle::lined:
        drawing.strokes.append(rowLines());
        break;
    case PaperStyle::graph: {
        Stroke stroke = rowLines();
        stroke.lines.append(columnLines().lines);
        drawing.strokes.append(stroke);
        break;
    }
    case PaperStyle::dotted:
        for (int row = rows->first; row <= rows->last; ++row) {
            for (int column = columns->first; column <= columns->last; ++column)
                drawing.dots.append(QPointF(columnX(column), rowY(row)));
        }
        break;
    case PaperStyle::dashed:
    case PaperStyle::dashedGrid: {
        Stroke across = rowLines();
        across.dashed = true;
        across.dashPhase = phaseAt(dirty.left(), origin.x(), cell);
        drawing.strokes.append(across);
        if (style == PaperStyle::dashedGrid) {
            Stroke down = columnLines();
            down.dashed = true;
            down.dashPhase = phaseAt(dirty.top(), origin.y(), cell);
            drawing.strokes.append(down);
        }
        break;
    }
    }
    return drawing;
}

} // namespace tessaly
