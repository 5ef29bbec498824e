#pragma once

#include "editor/LineStyle.h"

#include <QList>

namespace tessaly {

// The line styles a view has applied to its lines, kept line for line in step
// with the document, so that a highlighting pass re-applies only the lines
// whose style changed. Re-applying a line replaces all its formats, so after
// the view applies the lines apply() answers, every line shows exactly the
// new styles: the same result as removing every format and adding all of
// them again, without touching (and laying out again) the other lines.
//
// A line whose applied style is not known is always re-applied: a line an
// edit touched (its block may have kept, split or lost its formats), a line
// an edit made, and every line after invalidate().
//
// Main thread only, like the document it follows.
class AppliedLineStyles {
public:
    // An edit turned the `oldCount` lines from `first` into `newCount` lines:
    // those become unknown and the lines after them move along. The view
    // counts every line the edit touched, also a line only partly changed
    // (an edit inside one line is first, 1, 1). Counts below 1 count as 1;
    // lines past the end are clamped to it.
    void replaceLines(int first, int oldCount, int newCount);

    // Every line unknown: the view's formats change although the styles do
    // not (another theme or font), or its text was replaced wholesale.
    void invalidate();

    // Records `styles` as the applied styles of the whole text and answers,
    // in ascending order, the lines whose applied style was another one or
    // unknown; the view re-applies each from `styles`.
    QList<int> apply(const QList<LineStyle> &styles);

    // The same for lines `from` to before `to` alone, for a pass that
    // styled only those: every other line must still show its style, and
    // `styles` must have as many lines as the view (see replaceLines).
    QList<int> apply(const QList<LineStyle> &styles, int from, int to);

    // Records `styles` as applied to every line: the view was given them
    // whole (it loaded its text with them).
    void shown(const QList<LineStyle> &styles) { m_lines = styles; }
    int lineCount() const { return int(m_lines.size()); }

private:
    // Stands for a line whose applied style is not known: its negative
    // length equals no style a pass makes.
    static LineStyle unknown()
    {
        LineStyle style;
        style.length = -1;
        return style;
    }

    QList<LineStyle> m_lines;
};

} // namespace tessaly
