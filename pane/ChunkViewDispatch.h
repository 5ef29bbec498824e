#pragma once

#include "rendered/Chunk.h"

class QWidget;

namespace tessaly {

class ItemViewContext;

// The one place that chooses the view of a chunk of a category group: a
// loose item through the item dispatch, a callout block as its card, and
// every other block (named, code, table, math, stock) as the view its kind
// gets. The group view and whatever lays groups out call nothing else.
class ChunkViewDispatch {
public:
    ChunkViewDispatch() = delete;

    // The view of the chunk drawn with its number (a loose item's number
    // among the group's loose items, 0 for blocks): the existing view
    // updated in place when it is of the right kind, else a new one under
    // the parent (the caller deletes the old one). Null when the chunk
    // draws nothing. In a summary group only the callouts of named blocks
    // show their type header.
    static QWidget *makeOrUpdate(QWidget *existing, const Chunk &chunk, qint64 number, bool isSummary,
                                 ItemViewContext &context, QWidget *parent);
};

} // namespace tessaly
