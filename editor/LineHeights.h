#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace tessaly {

// The height of each line (block) of a text, for a view that lays out only
// the lines it shows: where line N starts, which line holds a given y and
// how tall the whole text is, each in logarithmic time however long the text.
//
// A height is an estimate (from the line's length, until the line is
// measured), a measure (laid out once, layout given back) or kept (laid out,
// and its layout kept by the text for drawing and the caret). The view
// replaces estimates by measures over time, so that its scroll range
// becomes exact without keeping every line's layout.
//
// Heights are kept in 1/64 px, as Qt's text layout rounds them, and summed
// exactly in a Fenwick tree: the place of a line never drifts however many
// times the heights above it changed. An edit that adds or removes lines
// (replace) rebuilds the tree, in time linear in the number of lines.
class LineHeights {
public:
    enum class State : std::uint8_t { estimated, measured, kept };

    int count() const { return int(m_units.size()); }
    qreal height(int line) const { return toPixels(m_units[std::size_t(line)]); }
    State state(int line) const { return m_states[std::size_t(line)]; }
    // The sum of the heights of the lines before `line` (0 ..count()).
    qreal top(int line) const;
    qreal total() const { return top(count()); }
    // The line whose span [top, top + height) holds `y`; the first line for
    // any y above 0 and the last for any y at or past the total; -1 while
    // there are no lines.
    int lineAt(qreal y) const;

    // `count` lines, each estimated at `estimate`.
    void reset(int count, qreal estimate);
    void set(int line, qreal height, State state);
    // An edit turned the `oldCount` lines from `first` into `newCount` lines
    // (as LineSplice counts them): the lines it touched or added are
    // estimated at `estimate`, the others keep their heights.
    void replace(int first, int oldCount, int newCount, qreal estimate);

    // How many lines hold an estimate.
    int estimatedCount() const { return m_estimated; }
    // The first line at or after `from` that holds an estimate, else the
    // first before it; -1 when none does.
    int nextEstimated(int from) const;

private:
    static std::int64_t toUnits(qreal pixels);
    static qreal toPixels(std::int64_t units) { return qreal(units) / 64; }
    void rebuild();
    void add(int line, std::int64_t delta);

    std::vector<std::int64_t> m_units;
    std::vector<State> m_states;
    // m_tree[i - 1] sums the lines (i - lowbit(i), i].
    std::vector<std::int64_t> m_tree;
    int m_estimated = 0;
};

} // namespace tessaly
