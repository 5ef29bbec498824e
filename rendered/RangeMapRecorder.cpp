/*
 * Collects changes of length into a sorted set of shifts, held as a treap whose nodes lie in one
 * vector and name their children by index. Each change is carried back to a source position, the
 * tree is split there, a node is added if that position has none, and the later half is shifted as
 * a whole before both halves are merged again. Shifting a subtree touches only its root; the
 * children receive the change when someone next descends. result() reads the shifts out in order
 * and leaves the tree as it was.
 */
#include "RangeMapRecorder.h"

#include <algorithm>

namespace tessaly {

// The least image moves by the same amount as the deltas, since every node below moves alike. An
// index of -1 is an empty subtree.
void RangeMapRecorder::add(int node, qsizetype change)
{
    if (node < 0)
        return;
    Node &n = m_nodes[size_t(node)];
    n.delta += change;
    n.leastImage += change;
    n.pending += change;
}

void RangeMapRecorder::pushDown(int node)
{
    Node &n = m_nodes[size_t(node)];
    if (n.pending == 0)
        return;
    add(n.left, n.pending);
    add(n.right, n.pending);
    m_nodes[size_t(node)].pending = 0;
}

void RangeMapRecorder::pull(int node)
{
    Node &n = m_nodes[size_t(node)];
    qsizetype least = n.position + n.delta;
    if (n.left >= 0)
        least = std::min(least, m_nodes[size_t(n.left)].leastImage);
    if (n.right >= 0)
        least = std::min(least, m_nodes[size_t(n.right)].leastImage);
    n.leastImage = least;
}

// The pending change must go down before the children are taken apart, or a detached half would
// miss it. pull() then recomputes the least image for the children that remain.
void RangeMapRecorder::split(int node, qsizetype position, int &before, int &atOrAfter)
{
    if (node < 0) {
        before = atOrAfter = -1;
        return;
    }
    pushDown(node);
    if (m_nodes[size_t(node)].position < position) {
        int rest = -1;
        split(m_nodes[size_t(node)].right, position, rest, atOrAfter);
        m_nodes[size_t(node)].right = rest;
        before = node;
    } else {
        int rest = -1;
        split(m_nodes[size_t(node)].left, position, before, rest);
        m_nodes[size_t(node)].left = rest;
        atOrAfter = node;
    }
    pull(node);
}

// Every position in a must lie before every position in b. The root with the higher priority stays
// on top, which keeps the expected depth logarithmic.
int RangeMapRecorder::merge(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    if (m_nodes[size_t(a)].priority > m_nodes[size_t(b)].priority) {
        pushDown(a);
        const int right = merge(m_nodes[size_t(a)].right, b);
        m_nodes[size_t(a)].right = right;
        pull(a);
        return a;
    }
    pushDown(b);
    const int left = merge(a, m_nodes[size_t(b)].left);
    m_nodes[size_t(b)].left = left;
    pull(b);
    return b;
}

// The right side is tried first because the last shift by position wins. Images need not ascend,
// since a large negative delta can put a later shift before an earlier one, so the search goes by
// the least image of each subtree.
qsizetype RangeMapRecorder::carriedBackDelta(qsizetype image)
{
    int node = m_root;
    while (node >= 0) {
        pushDown(node);
        const Node &n = m_nodes[size_t(node)];
        if (n.right >= 0 && m_nodes[size_t(n.right)].leastImage <= image)
            node = n.right;
        else if (n.position + n.delta <= image)
            return n.delta;
        else if (n.left >= 0 && m_nodes[size_t(n.left)].leastImage <= image)
            node = n.left;
        else
            break;
    }
    return 0;
}

qsizetype RangeMapRecorder::lastDelta(int node)
{
    qsizetype delta = 0;
    while (node >= 0) {
        pushDown(node);
        delta = m_nodes[size_t(node)].delta;
        node = m_nodes[size_t(node)].right;
    }
    return delta;
}

int RangeMapRecorder::first(int node)
{
    while (node >= 0) {
        pushDown(node);
        if (m_nodes[size_t(node)].left < 0)
            return node;
        node = m_nodes[size_t(node)].left;
    }
    return -1;
}

void RangeMapRecorder::record(qsizetype currentPosition, qsizetype lengthChange)
{
    if (lengthChange == 0)
        return;
    // After a change of -2 at 4, a change of +1 at 6 is carried back to 6 + 2 = 8. The shifts are
    // then -2 from 4 on and -1 from 8 on.
    const qsizetype position = currentPosition - carriedBackDelta(currentPosition);
    int before = -1;
    int atOrAfter = -1;
    split(m_root, position, before, atOrAfter);
    const int next = first(atOrAfter);
    if (next < 0 || m_nodes[size_t(next)].position != position) {
        // xorshift: a fixed sequence, so that runs are repeatable.
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        // The new shift starts with the delta already in force there, so that adding the change
        // below gives the total.
        const qsizetype inForce = lastDelta(before);
        m_nodes.push_back(Node{position, inForce, 0, position + inForce, m_seed, -1, -1});
        atOrAfter = merge(int(m_nodes.size() - 1), atOrAfter);
    }
    add(atOrAfter, lengthChange);
    m_root = merge(before, atOrAfter);
}

// Being const, it cannot push changes down and carries them along as a sum instead. A node's own
// delta already includes its pending amount, which is therefore added only for its children.
void RangeMapRecorder::collect(int node, qsizetype pending, QList<RangeMap::Shift> &out) const
{
    while (node >= 0) {
        const Node &n = m_nodes[size_t(node)];
        collect(n.left, pending + n.pending, out);
        out.push_back({n.position, n.delta + pending});
        pending += n.pending;
        node = n.right;
    }
}

RangeMap RangeMapRecorder::result() const
{
    RangeMap map;
    map.shifts.reserve(qsizetype(m_nodes.size()));
    collect(m_root, 0, map.shifts);
    return map;
}

} // namespace tessaly
