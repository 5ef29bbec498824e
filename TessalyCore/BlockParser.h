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

    // One step of the walk over a note's lines: where the walk stood, the
    // items it made from there (one line's item, or a whole block's), and
    // the line it stands on next.
    struct Step {
        qsizetype first = 0;
        qsizetype next = 0;
        // The last line the step read: its items depend on lines first to
        // reach alone. The line count when it looked past the last line.
        qsizetype reach = 0;
        QList<ProcessedItem> items;
    };
    // The walk of process() from line `from` of a note of `lineCount` lines,
    // which must be a line the whole walk stands on (0, or a step's next):
    // for re-grouping only the part of a note an edit can affect. `line`
    // answers line n as MarkupParser::parseLine(text, n, ...) would, asked
    // at most once per line. Hands each step to `take` (valid during the
    // call only) and stops once it returns false or the lines end.
    void walkFrom(qsizetype lineCount, const std::function<ParsedLine(qsizetype)> &line, qsizetype from,
                  const QSet<ItemType> &lockedTypes, bool blocksDisabled,
                  const std::function<bool(const Step &)> &take) const;

    // The 14 kinds whose ordinary lines can name a block.
    static bool isBlockCapable(ItemType type);
};

} // namespace tessaly
