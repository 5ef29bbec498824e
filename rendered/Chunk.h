#pragma once

#include "BuildIdentity.h"
#include "ChunkItems.h"

#include "storage/NoteItem.h"

#include <QHashFunctions>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// A piece of a category group that the pane draws as one element: a single
// item, or a whole block (named, code, table, math, callout or stock).
//
// A long note is mostly loose chunks, one per line: the items are read
// from the build's list (ChunkItems), and what only blocks have (name,
// language, columns) is held apart, shared between copies of the chunk, and
// a chunk with none of it holds nothing for it.
struct Chunk {
    enum class Kind { loose, namedBlock, codeBlock, tableBlock, mathBlock, calloutBlock, stockBlock };

    Kind kind = Kind::loose;
    ChunkItems items; // one item for a loose chunk
    // Not part of the value: see BuildIdentity.
    BuildIdentity identity;

    Chunk() = default;
    Chunk(Kind kind, ChunkItems items)
        : kind(kind)
        , items(std::move(items))
    {
    }
    // Items of its own.
    Chunk(Kind kind, QList<NoteItem> items)
        : kind(kind)
        , items(std::move(items))
    {
    }
    static Chunk loose(const NoteItem &item) { return Chunk(Kind::loose, {item}); }

    // Always present for a named block.
    const std::optional<QString> &name() const { return block().name; }
    // Code blocks only.
    const std::optional<QString> &language() const { return block().language; }
    // Table blocks only.
    const QStringList &columns() const { return block().columns; }
    void setName(std::optional<QString> name);
    void setLanguage(std::optional<QString> language);
    void setColumns(QStringList columns);

    // The stable identity views key their children by: the kind, the first
    // line and a named block's name. Two keys are equal exactly when the
    // texts of id() are (lines are never negative); the key holds no text
    // of its own (the name is the chunk's, shared), so a long note's rows
    // keep no string per chunk.
    struct Key {
        Kind kind = Kind::loose;
        qint64 line = 0;
        QString name; // named blocks only

        // id()'s text.
        QString toString() const;
        bool operator==(const Key &other) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, int(key.kind), key.line, key.name);
        }
    };

    // The line of the first item, 0 for an empty block.
    qint64 firstLine() const { return items.isEmpty() ? 0 : items.first().lineNumber; }
    Key key() const;
    // The identity as text: "loose-3", "code-7", "block-" + name + "-" +
    // line, ...
    QString id() const { return key().toString(); }
    // "loose", "namedBlock", "codeBlock", ...
    static QString kindName(Kind kind);

    // By value: kind, items, name, language and columns.
    bool operator==(const Chunk &other) const;

private:
    struct Block : QSharedData {
        std::optional<QString> name;
        std::optional<QString> language;
        QStringList columns;
    };
    const Block &block() const;
    Block &editedBlock();

    QSharedDataPointer<Block> m_block; // none until a name, language or columns are set
};

} // namespace tessaly
