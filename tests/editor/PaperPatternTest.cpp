/*
 * Checks which lines and dots make up the paper background of a rectangle to repaint, given a
 * style, the point where the text starts and a cell size. Each test asks for a drawing and reads
 * its strokes back through rowsOf and columnsOf. The marks lie whole cells away from the text's
 * start, whatever rectangle is asked for, so areas painted one at a time fit together.
 */
#include "editor/PaperPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly;

namespace {

// The grid of the editor with text starting at (24, 80) and lines 20 high.
const QPointF origin(24, 80);
// Together with origin this puts rows at 80, 100, 120 and columns at 24, 44, 64, which the
// expected lists below rely on.
constexpr qreal cell = 20;

// Picks the horizontal lines by their equal ends and keeps their order, so the expected lists also
// fix the order of drawing.
QList<qreal> rowsOf(const PaperPattern::Stroke &stroke)
{
    QList<qreal> rows;
    for (const QLineF &line : stroke.lines) {
        if (line.y1() == line.y2())
            rows.append(line.y1());
    }
    return rows;
}

QList<qreal> columnsOf(const PaperPattern::Stroke &stroke)
{
    QList<qreal> columns;
    for (const QLineF &line : stroke.lines) {
        if (line.x1() == line.x2())
            columns.append(line.x1());
    }
    return columns;
}

TEST(PaperPattern, AGraphIsSquaresOfALineHeightAnchoredWhereTheTextStarts)
{
    // The dirty rectangle begins above and left of the text: nothing is
    // drawn there, and the first lines lie on the text's edges.
    const PaperPattern::Drawing graph = PaperPattern::drawing(PaperStyle::graph, QRectF(0, 0, 70, 130), origin, cell);
    ASSERT_EQ(graph.strokes.size(), 1);
    EXPECT_FALSE(graph.strokes[0].dashed);
    // The last row, 140, lies past the bottom edge at 130, and the last column, 84, past the right
    // edge at 70: the marks run on to the first one beyond the rectangle.
    EXPECT_EQ(rowsOf(graph.strokes[0]), (QList<qreal>{80, 100, 120, 140}));
    EXPECT_EQ(columnsOf(graph.strokes[0]), (QList<qreal>{24, 44, 64, 84}));
    for (const QLineF &line : graph.strokes[0].lines) {
        // Across, and down, the whole dirty rectangle.
        if (line.y1() == line.y2())
            EXPECT_EQ(line, QLineF(0, line.y1(), 70, line.y1()));
        else
            EXPECT_EQ(line, QLineF(line.x1(), 0, line.x1(), 130));
    }
    EXPECT_TRUE(graph.dots.isEmpty());
}

TEST(PaperPattern, EachStyleDrawsItsOwnMarks)
{
    const QRectF dirty(30, 85, 30, 30); // rows 100, 120; columns 24 .. 64
    const PaperPattern::Drawing lined = PaperPattern::drawing(PaperStyle::lined, dirty, origin, cell);
    ASSERT_EQ(lined.strokes.size(), 1);
    // The rectangle spans 85 to 115, and the rows run from the last one above it, 80, to the first
    // one below it, 120.
    EXPECT_EQ(rowsOf(lined.strokes[0]), (QList<qreal>{80, 100, 120}));
    EXPECT_TRUE(columnsOf(lined.strokes[0]).isEmpty());

    const PaperPattern::Drawing dotted = PaperPattern::drawing(PaperStyle::dotted, dirty, origin, cell);
    EXPECT_TRUE(dotted.strokes.isEmpty());
    // A dot sits at each crossing of the three rows and three columns.
    EXPECT_EQ(dotted.dots.size(), 3 * 3);
    EXPECT_TRUE(dotted.dots.contains(QPointF(24, 80)));
    EXPECT_TRUE(dotted.dots.contains(QPointF(64, 120)));

    const PaperPattern::Drawing dashed = PaperPattern::drawing(PaperStyle::dashed, dirty, origin, cell);
    ASSERT_EQ(dashed.strokes.size(), 1);
    EXPECT_TRUE(dashed.strokes[0].dashed);
    EXPECT_EQ(rowsOf(dashed.strokes[0]), rowsOf(lined.strokes[0]));

    const PaperPattern::Drawing grid = PaperPattern::drawing(PaperStyle::dashedGrid, dirty, origin, cell);
    // Rows and columns come as separate strokes because each direction has a dash phase of its
    // own.
    ASSERT_EQ(grid.strokes.size(), 2);
    EXPECT_EQ(rowsOf(grid.strokes[0]), rowsOf(lined.strokes[0]));
    EXPECT_EQ(columnsOf(grid.strokes[1]), (QList<qreal>{24, 44, 64}));
    EXPECT_TRUE(grid.strokes[0].dashed && grid.strokes[1].dashed);
}

// A dash pattern of one cell's period lines up across strips when each
// strip's pattern starts where the grid's would be at the strip's edge.
TEST(PaperPattern, DashesLineUpAcrossAdjacentStrips)
{
    struct Strip {
        QRectF dirty;
    };
    // The first three strips touch: 10 + 37 = 47 and 47 + 41 = 88. The fourth begins at another
    // height, which tries the phase of the columns too.
    const Strip strips[] = {{QRectF(10, 90, 37, 30)}, {QRectF(47, 90, 41, 30)}, {QRectF(88, 90, 13.5, 30)},
                            {QRectF(30, 200, 50, 27)}};
    for (const Strip &strip : strips) {
        SCOPED_TRACE(strip.dirty.left());
        const PaperPattern::Drawing drawing = PaperPattern::drawing(PaperStyle::dashedGrid, strip.dirty, origin, cell);
        ASSERT_EQ(drawing.strokes.size(), 2);
        // For the first strip, which starts at 10, the phase is 6: the pattern then begins at 4,
        // one cell left of the text's start at 24.
        const qreal across = drawing.strokes[0].dashPhase;
        const qreal down = drawing.strokes[1].dashPhase;
        EXPECT_GE(across, 0);
        EXPECT_LT(across, cell);
        // Where the pattern starts, minus how far into it, is on the grid.
        EXPECT_NEAR(std::remainder(strip.dirty.left() - across - origin.x(), cell), 0, 1e-9);
        // remainder measures to the nearest multiple, so a rounding error on either side stays
        // close to 0, where fmod could give nearly a whole cell.
        EXPECT_NEAR(std::remainder(strip.dirty.top() - down - origin.y(), cell), 0, 1e-9);
    }
}

TEST(PaperPattern, NothingIsDrawnWithoutAStyleOrAUsableGrid)
{
    const QRectF dirty(0, 0, 400, 300);
    struct Case {
        const char *what;
        PaperStyle style;
        qreal cell;
        QRectF dirty;
    };
    // NaN fails every ordered comparison, so a test for cell <= 0 alone would let it through. The
    // tiny cell gives a row count no int can hold, and 0.1 would mean about 3760 columns by 2200
    // rows, over eight million dots. The last rectangle ends at 40, well above the first row at
    // 80.
    const Case cases[] = {
        {"no style", PaperStyle::none, cell, dirty},
        {"a cell of 0", PaperStyle::graph, 0, dirty},
        {"a negative cell", PaperStyle::lined, -20, dirty},
        {"a cell that is not a number", PaperStyle::dotted, std::numeric_limits<qreal>::quiet_NaN(), dirty},
        {"an infinite cell", PaperStyle::lined, std::numeric_limits<qreal>::infinity(), dirty},
        {"rows beyond an int", PaperStyle::lined, 1e-300, dirty},
        {"millions of dots", PaperStyle::dotted, 0.1, dirty},
        {"an empty rectangle", PaperStyle::graph, cell, QRectF(10, 10, 0, 0)},
        {"a rectangle above the text", PaperStyle::lined, cell, QRectF(0, 0, 400, 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(PaperPattern::drawing(c.style, c.dirty, origin, c.cell).isEmpty());
    }
}

} // namespace
