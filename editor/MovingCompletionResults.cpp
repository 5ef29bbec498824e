/*
 * Renumbers the stored results after an edit by building a new map.
 */
#include "MovingCompletionResults.h"

#include <algorithm>

namespace tessaly {

void MovingCompletionResults::linesReplaced(int first, int oldCount, int newCount)
{
    oldCount = std::max(oldCount, 1);
    newCount = std::max(newCount, 1);
    if (oldCount == newCount)
        return;
    // With first 3, three old lines and one new, key 3 stays, 4 and 5 are dropped and 6 becomes 4.
    const int kept = first + std::min(oldCount, newCount);
    const int shift = newCount - oldCount;
    QMap<int, bool> moved;
    for (auto it = m_results.cbegin(); it != m_results.cend(); ++it) {
        if (it.key() < kept)
            moved.insert(it.key(), it.value());
        else if (it.key() >= first + oldCount)
            moved.insert(it.key() + shift, it.value());
    }
    m_results = moved;
}

} // namespace tessaly
