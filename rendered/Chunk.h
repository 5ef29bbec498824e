#pragma once

#include "storage/NoteItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// A piece of a category group that the pane draws as one element: a single
// item, or a whole block (named, code, table, math, callout or stock).
struct Chunk {
    enum class Kind { loose, namedBlock, codeBlock, tableBlock, mathBlock, calloutBlock, stockBlock };

    Kind kind = Kind::loose;
    QList<NoteItem> items;           // one item for a loose chunk
    std::optional<QString> name;     // always present for a named block
    std::optional<QString> language; // code blocks only
    QStringList columns;             // table blocks only

    static Chunk loose(const NoteItem &item) { return Chunk{Kind::loose, {item}, std::nullopt, std::nullopt, {}}; }

    // The line of the first item, 0 for an empty block.
    qint64 firstLine() const { return items.isEmpty() ? 0 : items.first().lineNumber; }
    // The stable identity views key their children by: "loose-3", "code-7",
    // "block-" + name + "-" + line, ...
    QString id() const;
    // "loose", "namedBlock", "codeBlock", ...
    static QString kindName(Kind kind);

    bool operator==(const Chunk &other) const = default;
};

} // namespace tessaly
