/*
 * Turns stored settings into the parser's switches, falling back to the advanced types or to
 * "disabled" when a value is absent or unusable.
 */
#include "ItemSettings.h"

#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tessaly {

QSet<ItemType> loadDisabledPrefixes() { return loadDisabledPrefixes(Settings::shared()); }

QSet<ItemType> loadDisabledPrefixes(const Settings &settings)
{
    const std::optional<QString> stored = settings.stringValue(QStringLiteral("disabledPrefixes"));
    if (!stored)
        return ItemType::advancedTypes();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Valid JSON that is not an array, such as an object, falls back just as broken text does.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return ItemType::advancedTypes();
    const QJsonArray names = document.array();
    QSet<ItemType> types;
    for (const QJsonValue &name : names) {
        // One wrong element discards what was collected so far: ["image", 3] gives the advanced
        // types, while an empty array gives an empty set.
        if (!name.isString())
            return ItemType::advancedTypes();
        if (const std::optional<ItemType> type = ItemType::fromRawValue(name.toString()))
            types.insert(*type);
    }
    return types;
}

bool loadBlocksDisabled(const Settings &settings)
{
    return settings.boolValue(QStringLiteral("multiLineBlocksDisabled"), true);
}

bool loadInlineFormattingDisabled(const Settings &settings)
{
    return settings.boolValue(QStringLiteral("inlineFormattingDisabled"), true);
}

} // namespace tessaly
