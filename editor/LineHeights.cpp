/*
 * Keeps heights as whole 1/64 px units, with a state for each line and a tree of partial sums that
 * top() and lineAt() read. set() patches the tree through add(), while reset() and replace() can
 * change the number of lines and so rebuild it. A change to the units must reach the tree as well,
 * or both queries answer from stale sums. The count of estimates follows the states, which lets
 * nextEstimated() stop at once when none is left.
 */
#include "editor/LineHeights.h"

#include "editor/LineSplice.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

std::int64_t LineHeights::toUnits(qreal pixels)
{
    return std::llround(std::max<qreal>(0, pixels) * 64);
}

qreal LineHeights::top(int line) const
{
    std::int64_t sum = 0;
    for (int i = std::clamp(line, 0, count()); i > 0; i &= i - 1)
        sum += m_tree[std::size_t(i - 1)];
    return toPixels(sum);
}

int LineHeights::lineAt(qreal y) const
{
    if (m_units.empty())
        return -1;
    // Descends the tree: `found` lines sum to at most y.
    std::int64_t remaining = std::llround(y * 64);
    int found = 0;
    int step = 1;
    while (step * 2 <= count())
        step *= 2;
    for (; step > 0; step /= 2) {
        const int next = found + step;
        // The <= gives a y exactly on a boundary to the line that starts there, and passes over
        // lines of zero height.
        if (next <= count() && m_tree[std::size_t(next - 1)] <= remaining) {
            found = next;
            remaining -= m_tree[std::size_t(next - 1)];
        }
    }
    return std::min(found, count() - 1);
}

void LineHeights::reset(int count, qreal estimate)
{
    m_units.assign(std::size_t(std::max(0, count)), toUnits(estimate));
    m_states.assign(m_units.size(), State::estimated);
    m_estimated = int(m_units.size());
    rebuild();
}

void LineHeights::set(int line, qreal height, State state)
{
    const std::size_t at = std::size_t(line);
    m_estimated += int(state == State::estimated) - int(m_states[at] == State::estimated);
    m_states[at] = state;
    const std::int64_t units = toUnits(height);
    if (units != m_units[at])
        add(line, units - std::exchange(m_units[at], units));
}

void LineHeights::replace(int first, int oldCount, int newCount, qreal estimate)
{
    const LineSplice splice = LineSplice::of(count(), first, oldCount, newCount);
    for (int line = splice.at; line < splice.at + splice.removed; ++line)
        m_estimated -= int(m_states[std::size_t(line)] == State::estimated);
    // Zero is only a placeholder: the fills below cover every line the edit touched, kept ones
    // included.
    splice.move(m_units, std::int64_t(0));
    splice.move(m_states, State::estimated);
    const auto begin = std::size_t(splice.at);
    const auto end = begin + std::size_t(splice.added);
    std::fill(m_units.begin() + std::ptrdiff_t(begin), m_units.begin() + std::ptrdiff_t(end), toUnits(estimate));
    std::fill(m_states.begin() + std::ptrdiff_t(begin), m_states.begin() + std::ptrdiff_t(end), State::estimated);
    m_estimated += splice.added;
    rebuild();
}

int LineHeights::nextEstimated(int from) const
{
    if (m_estimated == 0)
        return -1;
    const auto begin = m_states.begin();
    const auto start = begin + std::clamp<std::ptrdiff_t>(from, 0, count());
    auto found = std::find(start, m_states.end(), State::estimated);
    if (found == m_states.end())
        found = std::find(begin, start, State::estimated);
    return int(found - begin);
}

void LineHeights::rebuild()
{
    m_tree = m_units;
    for (std::size_t i = 1; i <= m_tree.size(); ++i) {
        // Adding the lowest set bit gives the next larger block that contains this one; in rising
        // order each sum is complete before it is passed on.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= m_tree.size())
            m_tree[parent - 1] += m_tree[i - 1];
    }
}

void LineHeights::add(int line, std::int64_t delta)
{
    for (std::size_t i = std::size_t(line) + 1; i <= m_tree.size(); i += i & (~i + 1))
        m_tree[i - 1] += delta;
}

} // namespace tessaly
