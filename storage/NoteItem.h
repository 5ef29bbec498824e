#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/OptionalText.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tessaly {

class Hasher;
class Row;

// One row of the table "noteItem": an item derived from a note's text by the
// sync engine. Written only by storage from the engine's result.
// The kind and the flags lie together, between the numbers and the texts: a
// long note keeps a few copies of each of its items (the rows as stored, the
// rendered pane's groups and chunks), and padding after each flag cost 16
// bytes a copy. The optional texts are OptionalText for the same reason.
struct NoteItem {
    std::optional<qint64> id;
    qint64 noteId = 0;
    qint64 sortOrder = 0;
    qint64 lineNumber = 0;
    qint64 indentLevel = 0;
    ItemType type = ItemType::plainText;
    bool isCompleted = false;
    bool isRemoved = false;
    bool isIgnored = false;
    bool isBlock = false;
    QString content;
    OptionalText sectionHeading;
    OptionalText blockGroupId;
    OptionalText blockName;
    OptionalText languageHint;
    OptionalText calloutId;

    static constexpr const char *tableName = "noteItem";

    // id and the five optional texts may be missing or NULL; the rest is
    // required, and type must be one of the raw names ("image" for media).
    static NoteItem fromRow(const Row &row);

    // The displayed content: every field but id and noteId, in the table's
    // column order.
    void hashContent(Hasher &hasher) const;
    // id and noteId, then the fields of hashContent.
    void hash(Hasher &hasher) const;

    bool operator==(const NoteItem &other) const = default;

    // The kind's raw name as stored, from a table made once: hashing and
    // storing thousands of items should not build the same 21 texts anew.
    static const QString &storedType(ItemType type);
};

size_t qHash(const NoteItem &item, size_t seed = 0);

} // namespace tessaly
