#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/ParsedLine.h"
#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QSet>

#include <functional>

namespace tessaly {

// Groups parsed lines into items and multi-line blocks:
// - a delimited block: a lone prefix opens it and the next lone prefix of
//   the same kind closes it;
// - a named block: an ordinary line of a block-capable kind, followed further
//   down by a lone prefix of its kind, opens a block named by its text.
// Callers pass the same locked kinds and block setting they gave the parser.
//
// Items come in the order the walk emits them, which is not always line
// order: a block's opener, the hard breaks met inside it and its closer come
// before the block's content items.
class BlockParser {
public:
    QList<ProcessedItem> process(const QList<ParsedLine> &lines, const QSet<ItemType> &lockedTypes,
                                 bool blocksDisabled) const;
    // The items of `text` as process(parser.parse(text, ...), ...) gives
    // them. A text of more than linesListedWhole lines is grouped while its
    // lines are read, holding only those a block still looks at: the list of
    // all its lines would take as much memory as its items, all of it fresh
    // at every parse. Shorter texts are parsed into one list first, which is
    // quicker while that list is small.
    QList<ProcessedItem> process(const MarkupParser &parser, const QString &text,
                                 const QSet<ItemType> &lockedTypes, bool blocksDisabled) const;
    static constexpr qsizetype linesListedWhole = 16384;

    // Receives one item; false when it wants no more.
    using ItemSink = std::function<bool(ProcessedItem &&item)>;
    // The items process(parser, text, ...) gives, in its order, handed to
    // `take` one at a time and never held together, the lines read as the
    // walk needs them: for readers that want a few facts of a note, or its
    // first items, whatever its length. Stops once `take` returns false.
    void forEachItem(const MarkupParser &parser, const QString &text, const QSet<ItemType> &lockedTypes,
                     bool blocksDisabled, const ItemSink &take) const;

    // The 14 kinds whose ordinary lines can name a block.
    static bool isBlockCapable(ItemType type);
};

} // namespace tessaly
