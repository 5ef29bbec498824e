#pragma once

#include <QMap>

namespace tessaly {

// The completion results of the last sync (line number to whether the
// completion or move line found its target), kept on their lines while the
// text is edited until the next sync brings results of its own. The results
// are numbered by line: a line typed above a completion would otherwise move
// its colour onto the line that now has its number, and every completion
// below would change colour with the next keystroke.
//
// Main thread only, like the editor whose edits it follows.
class MovingCompletionResults {
public:
    const QMap<int, bool> &results() const { return m_results; }
    void reset(const QMap<int, bool> &results) { m_results = results; }

    // An edit turned the `oldCount` lines from `first` into `newCount` lines
    // (counted as the editor reports them, at least 1 each). The lines they
    // have in common keep their results, the lines removed lose theirs, and
    // the lines after them move along.
    void linesReplaced(int first, int oldCount, int newCount);

private:
    QMap<int, bool> m_results;
};

} // namespace tessaly
