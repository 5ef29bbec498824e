#pragma once

#include "RangeMap.h"

#include <QtGlobal>

#include <vector>

namespace tessaly {

// Builds the RangeMap of a chain of rewrites, one change of length at a
// time. A change is told where it begins in the text as the rewrites have
// left it so far, and by how much it changes the length:
// - that place is carried back into the source: a position q of the current
//   text stands for source position q - d, d being the delta of the last
//   shift (in position order) whose position plus delta is at or before q,
//   0 when there is none;
// - a shift is made at that source position when there is none, with the
//   delta in force there, and the change is added to its delta and to that
//   of every later shift.
//
// A long line may bring thousands of changes, each of which would touch
// every later shift in a plain list; the shifts are kept in a balanced tree
// (a treap ordered by position) whose subtrees carry a pending delta and
// the least position plus delta below them, so each change costs O(log n).
class RangeMapRecorder {
public:
    void record(qsizetype currentPosition, qsizetype lengthChange);
    bool isEmpty() const { return m_root < 0; }
    RangeMap result() const;

private:
    struct Node {
        qsizetype position;
        qsizetype delta;
        qsizetype pending = 0;  // still to be added to both children
        qsizetype leastImage;   // least position + delta in the subtree
        quint32 priority;
        int left = -1;
        int right = -1;
    };

    void add(int node, qsizetype change);
    void pushDown(int node);
    void pull(int node);
    // Splits into the shifts before `position` and those at or after it.
    void split(int node, qsizetype position, int &before, int &atOrAfter);
    int merge(int a, int b);
    // The delta of the last shift whose position plus delta is at most
    // `image`, 0 when there is none.
    qsizetype carriedBackDelta(qsizetype image);
    qsizetype lastDelta(int node);
    int first(int node);
    void collect(int node, qsizetype pending, QList<RangeMap::Shift> &out) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    quint32 m_seed = 0x9E3779B9u;
};

} // namespace tessaly
