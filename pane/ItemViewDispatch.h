#pragma once

#include "TessalyCore/CalloutDefinition.h"
#include "storage/CalloutStore.h"
#include "storage/NoteItem.h"

#include <optional>

class QWidget;

namespace tessaly {

class ItemViewContext;

// The one place that chooses the view of an item: a task view, a callout
// view in its definition's style, a bullet or numbered view, plain text, or
// nothing at all for the kinds the pane does not draw (headings,
// completions, moves, comments, breaks, find lines), a code card, a math
// card, a timer card, a table card, a quote row, or a picture or video.
class ItemViewDispatch {
public:
    ItemViewDispatch() = delete;

    enum class Kind { none, task, callout, bullet, numbered, plainText, code, math, timer, table, stock, media };

    // The definition a highlight, question or quotation (by the built-in
    // ids) or a callout (by its id) is drawn in; none for other kinds, a
    // callout without id, or an id the store lacks.
    static std::optional<CalloutDefinition> calloutDefinition(const NoteItem &item, const CalloutStore &store);
    static Kind kindFor(const NoteItem &item, const CalloutStore &store);

    // The view of the item, with its number and its type-header flag: the
    // existing view updated in place when it is of the right kind, else a
    // new one under the parent (the caller deletes the old one). Null for
    // the kinds that draw nothing.
    static QWidget *makeOrUpdate(QWidget *existing, const NoteItem &item, qint64 number, bool showTypeHeader,
                                 ItemViewContext &context, QWidget *parent);
    // The kind of a view this dispatch made.
    static Kind kindOf(const QWidget *view);
};

} // namespace tessaly
