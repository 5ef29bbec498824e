#pragma once

#include "editor/PaperStyle.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace tessaly {

// What a paper style draws inside one dirty rectangle of the editor: a grid
// of square cells as tall as a line of text, anchored where the text starts
// (its left inset and the top of its first line). Everything depends only on
// the grid and the rectangle's position, so the strips that scrolling redraws
// line up with what is already drawn, dashes included.
//
//   lined       a horizontal line on every row
//   graph       the rows' lines and a vertical line on every column
//   dotted      a dot on every crossing of a row and a column
//   dashed      the rows' lines dashed
//   dashedGrid  the rows' lines and the columns' lines, all dashed
//
// Rows and columns before the origin are never drawn. Lines run across the
// whole dirty rectangle; they are stroked `lineWidth` wide, dots are filled
// circles `dotDiameter` across. Pure geometry, QtCore only.
class PaperPattern {
public:
    static constexpr qreal lineWidth = 0.5;
    static constexpr qreal dotDiameter = 1.5;

    // One stroke of lines, solid or dashed: half a cell drawn, half a cell
    // left out, starting `dashPhase` into that pattern.
    struct Stroke {
        QList<QLineF> lines;
        bool dashed = false;
        qreal dashPhase = 0;
    };

    struct Drawing {
        // Strokes in drawing order (dashedGrid has two: rows, then columns).
        QList<Stroke> strokes;
        // Centres of the dots.
        QList<QPointF> dots;

        bool isEmpty() const { return strokes.isEmpty() && dots.isEmpty(); }
    };

    // `origin` and `dirty` in the same coordinates, y growing downwards;
    // `cell` is the height of a line of text. Nothing for none, for a cell
    // that is not a positive finite number, when the rows or columns cannot
    // be counted in an int, or when they cross more than a million times.
    static Drawing drawing(PaperStyle style, const QRectF &dirty, QPointF origin, qreal cell);
};

} // namespace tessaly
