#pragma once

#include <QList>

#include <optional>

namespace tessaly {

// One step of turning a list into another, in the terms of a Qt item
// model's row signals. Rows are named by the row they have in the list as
// it stands just before the step.
struct ListEdit {
    enum class Kind { remove, insert, move };
    Kind kind = Kind::remove;
    int first = 0; // remove: the first row gone; insert: the new row; move: the row moved
    int last = 0;  // remove: the last row gone
    int before = 0; // move: the row it is put before (the list's size: at the end)
    int source = 0; // insert: where the new row stands in the list aimed at
};

// The steps that turn `from` into `to`, whose keys are unique within each
// list: runs of rows that are gone are removed, from the back; then the
// rows that have to move or are new are placed in the order of `to`, each
// just before the next row that keeps its place (the longest run of rows
// already in order keeps it). One note moved to the top is one move, one
// note trashed one removal. Without steps when the lists are the same;
// std::nullopt when more than maxSteps would be needed, for the caller to
// lay everything out at once instead.
std::optional<QList<ListEdit>> listEdits(const QList<qint64> &from, const QList<qint64> &to, int maxSteps);

} // namespace tessaly
