/*
 * Builds items from table rows and hashes them field by field through Hasher. fromRow turns the
 * stored type name into an ItemType, and storedType goes the other way. hashContent is the shared
 * core: the sync engine runs it over a note's items to detect a change, while hash puts id and
 * noteId in front of it and qHash wraps that for Qt's hash containers.
 */
#include "NoteItem.h"

#include "Hasher.h"

#include "database/DatabaseError.h"
#include "database/Row.h"

#include <array>

namespace tessaly {

NoteItem NoteItem::fromRow(const Row &row)
{
    NoteItem item;
    item.id = row.optionalInteger(QStringLiteral("id"));
    item.noteId = row.integer(QStringLiteral("noteId"));
    const QString rawType = row.text(QStringLiteral("type"));
    // An unknown name fails the whole read instead of passing as the default plainText.
    const auto type = ItemType::fromRawValue(rawType);
    if (!type)
        throw DatabaseError::decoding(QStringLiteral("column \"type\": unknown item type \"%1\"").arg(rawType));
    item.type = *type;
    item.content = row.text(QStringLiteral("content"));
    // In table order, which is quickest to look up.
    item.isCompleted = row.boolean(QStringLiteral("isCompleted"));
    item.sectionHeading = row.optionalText(QStringLiteral("sectionHeading"));
    item.sortOrder = row.integer(QStringLiteral("sortOrder"));
    item.lineNumber = row.integer(QStringLiteral("lineNumber"));
    item.isIgnored = row.boolean(QStringLiteral("isIgnored"));
    item.isBlock = row.boolean(QStringLiteral("isBlock"));
    item.blockGroupId = row.optionalText(QStringLiteral("blockGroupId"));
    item.isRemoved = row.boolean(QStringLiteral("isRemoved"));
    item.blockName = row.optionalText(QStringLiteral("blockName"));
    item.languageHint = row.optionalText(QStringLiteral("languageHint"));
    item.indentLevel = row.integer(QStringLiteral("indentLevel"));
    item.calloutId = row.optionalText(QStringLiteral("calloutId"));
    return item;
}

const QString &NoteItem::storedType(ItemType type)
{
    // C++ runs this initializer once, even when several threads make the first call together;
    // later calls only index by tag.
    static const auto names = [] {
        std::array<QString, ItemType::count> table;
        for (ItemType t : ItemType::allCases())
            table[t.tag()] = t.rawValue();
        return table;
    }();
    return names[type.tag()];
}

// A field left out here would change unnoticed: SyncEngine::store compares this hash and saves the
// note without its items when it is the same.
void NoteItem::hashContent(Hasher &hasher) const
{
    hasher.addText(storedType(type));
    hasher.addText(content);
    hasher.addBool(isCompleted);
    hasher.addBool(isRemoved);
    hasher.addOptionalText(sectionHeading);
    hasher.addInteger(sortOrder);
    hasher.addInteger(lineNumber);
    hasher.addBool(isIgnored);
    hasher.addBool(isBlock);
    hasher.addOptionalText(blockGroupId);
    hasher.addOptionalText(blockName);
    hasher.addOptionalText(languageHint);
    hasher.addInteger(indentLevel);
    hasher.addOptionalText(calloutId);
}

void NoteItem::hash(Hasher &hasher) const
{
    // An absent id hashes like no other id: the flag byte keeps it apart from 0.
    hasher.addBool(id.has_value());
    hasher.addInteger(id.value_or(0));
    hasher.addInteger(noteId);
    hashContent(hasher);
}

size_t qHash(const NoteItem &item, size_t seed)
{
    Hasher hasher;
    // Hasher takes no seed argument, so the caller's seed is fed as the first field.
    hasher.addInteger(qint64(seed));
    item.hash(hasher);
    return size_t(hasher.finalize());
}

} // namespace tessaly
