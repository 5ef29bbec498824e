#include "ListEdits.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {

// Which of the positions in `sequence` (distinct numbers) form a longest
// increasing subsequence.
std::vector<bool> longestIncreasing(const QList<int> &sequence)
{
    QList<int> tails; // index into sequence of the smallest tail of each length
    std::vector<int> previous(size_t(sequence.size()), -1);
    for (int i = 0; i < sequence.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                         [&sequence](int index, int value) { return sequence[index] < value; });
        if (at != tails.begin())
            previous[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> chosen(size_t(sequence.size()), false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[size_t(i)])
        chosen[size_t(i)] = true;
    return chosen;
}

} // namespace

std::optional<QList<ListEdit>> listEdits(const QList<qint64> &from, const QList<qint64> &to, int maxSteps)
{
    if (from == to)
        return QList<ListEdit>();
    // The commonest changes, found without a table of the rows: past the
    // rows that stay at both ends, one row moved from one end of the rest
    // to the other (a save moving its note to the top), one run gone, rows
    // only added.
    int head = 0;
    while (head < from.size() && head < to.size() && from[head] == to[head])
        ++head;
    int tail = 0;
    while (tail < from.size() - head && tail < to.size() - head
           && from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    const int fromRest = int(from.size()) - head - tail;
    const int toRest = int(to.size()) - head - tail;
    if (fromRest == toRest && fromRest >= 2) {
        const int last = head + fromRest - 1;
        if (from[last] == to[head] && std::equal(from.cbegin() + head, from.cbegin() + last, to.cbegin() + head + 1))
            return QList<ListEdit>{{ListEdit::Kind::move, last, 0, head, 0}};
        if (from[head] == to[last] && std::equal(from.cbegin() + head + 1, from.cbegin() + last + 1, to.cbegin() + head))
            return QList<ListEdit>{{ListEdit::Kind::move, head, 0, last + 1, 0}};
    }
    if (toRest == 0)
        return QList<ListEdit>{{ListEdit::Kind::remove, head, head + fromRest - 1, 0, 0}};
    if (fromRest == 0 && toRest <= maxSteps) {
        QList<ListEdit> edits;
        for (int i = head; i < head + toRest; ++i)
            edits.push_back({ListEdit::Kind::insert, i, 0, 0, i});
        return edits;
    }

    QHash<qint64, int> target;
    target.reserve(to.size());
    for (int i = 0; i < to.size(); ++i)
        target.insert(to[i], i);

    // The rows that stay, in their present order, by where they go.
    QList<int> kept;
    kept.reserve(from.size());
    int steps = 0;
    bool inRemovedRun = false;
    for (const qint64 key : from) {
        const int goes = target.value(key, -1);
        if (goes < 0) {
            steps += inRemovedRun ? 0 : 1;
            inRemovedRun = true;
        } else {
            inRemovedRun = false;
            kept.push_back(goes);
        }
    }
    const std::vector<bool> inOrder = longestIncreasing(kept);
    std::vector<bool> stays(size_t(to.size()), false);
    for (int i = 0; i < kept.size(); ++i)
        stays[size_t(kept[i])] = inOrder[size_t(i)];
    steps += int(std::count(stays.cbegin(), stays.cend(), false));
    if (steps > maxSteps)
        return std::nullopt;

    QList<ListEdit> edits;
    QList<qint64> current = from;
    for (int row = int(current.size()) - 1; row >= 0;) {
        if (target.contains(current[row])) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !target.contains(current[row]))
            --row;
        edits.push_back({ListEdit::Kind::remove, row + 1, last, 0, 0});
        current.remove(row + 1, last - row);
    }
    // Each placed row goes just before the next row of `to` that stays; rows
    // placed before the same one keep the order they are placed in.
    std::vector<int> anchor(size_t(to.size()), -1);
    for (int i = int(to.size()) - 2, next = -1; i >= 0; --i) {
        if (stays[size_t(i + 1)])
            next = i + 1;
        anchor[size_t(i)] = next;
    }
    const QSet<qint64> present(current.cbegin(), current.cend());
    for (int i = 0; i < to.size(); ++i) {
        if (stays[size_t(i)])
            continue;
        const int anchored = anchor[size_t(i)];
        const int before = anchored < 0 ? int(current.size()) : int(current.indexOf(to[anchored]));
        if (!present.contains(to[i])) {
            edits.push_back({ListEdit::Kind::insert, before, 0, 0, i});
            current.insert(before, to[i]);
            continue;
        }
        const int row = int(current.indexOf(to[i]));
        if (row == before || row + 1 == before)
            continue; // already there
        edits.push_back({ListEdit::Kind::move, row, 0, before, 0});
        current.move(row, before > row ? before - 1 : before);
    }
    return edits;
}

} // namespace tessaly
