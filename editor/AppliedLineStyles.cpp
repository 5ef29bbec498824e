#include "AppliedLineStyles.h"

#include "LineSplice.h"

#include <algorithm>

namespace tessaly {

void AppliedLineStyles::replaceLines(int first, int oldCount, int newCount)
{
    // Only the lines added or removed move the lines after them: an edit
    // inside one line of a long note moves none.
    const LineSplice splice = LineSplice::of(m_lines.size(), first, oldCount, newCount);
    std::fill(m_lines.begin() + splice.at, m_lines.begin() + splice.at + splice.kept, unknown());
    splice.move(m_lines, unknown());
}

void AppliedLineStyles::invalidate() { m_lines.fill(unknown()); }

QList<int> AppliedLineStyles::apply(const QList<LineStyle> &styles)
{
    // Read before written: the record ends up sharing the caller's list
    // instead of holding a copy of a long note's styles of its own.
    QList<int> changed;
    const int count = int(styles.size());
    for (int line = 0; line < count; ++line) {
        if (line >= m_lines.size() || m_lines.at(line) != styles.at(line))
            changed.append(line);
    }
    m_lines = styles;
    return changed;
}

QList<int> AppliedLineStyles::apply(const QList<LineStyle> &styles, int from, int to)
{
    Q_ASSERT(styles.size() == m_lines.size());
    QList<int> changed;
    to = std::min(to, int(std::min(styles.size(), m_lines.size())));
    for (int line = std::max(from, 0); line < to; ++line) {
        LineStyle &applied = m_lines[line];
        if (applied != styles[line]) {
            applied = styles[line];
            changed.append(line);
        }
    }
    // Once every line is known again, the record shares the caller's list.
    if (!changed.isEmpty() && m_lines == styles)
        m_lines = styles;
    return changed;
}

} // namespace tessaly
