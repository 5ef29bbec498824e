#pragma once

#include "TessalyCore/ItemType.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tessaly {

class Hasher;
class Row;

// One row of the table "noteItem": an item derived from a note's text by the
// sync engine. Written only by storage from the engine's result.
struct NoteItem {
    std::optional<qint64> id;
    qint64 noteId = 0;
    ItemType type = ItemType::plainText;
    QString content;
    bool isCompleted = false;
    bool isRemoved = false;
    std::optional<QString> sectionHeading;
    qint64 sortOrder = 0;
    qint64 lineNumber = 0;
    bool isIgnored = false;
    bool isBlock = false;
    std::optional<QString> blockGroupId;
    std::optional<QString> blockName;
    std::optional<QString> languageHint;
    qint64 indentLevel = 0;
    std::optional<QString> calloutId;

    static constexpr const char *tableName = "noteItem";

    // id and the five optional texts may be missing or NULL; the rest is
    // required, and type must be one of the raw names ("image" for media).
    static NoteItem fromRow(const Row &row);

    // The displayed content: every field but id and noteId, in field order.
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
