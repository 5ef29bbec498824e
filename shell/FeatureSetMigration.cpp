#include "FeatureSetMigration.h"

#include "TessalyCore/ItemType.h"
#include "TessalyCore/JsonWriter.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace tessaly {

namespace {

const QString markerKey = QStringLiteral("migratedFeatureSetV2");
const QString lockedKey = QStringLiteral("featureSetLocked");
const QString disabledKey = QStringLiteral("disabledPrefixes");
const QString lockButtonKey = QStringLiteral("showLockButton");

// The stored list of disabled type names; anything but a JSON array of
// strings counts as an empty list.
QSet<QString> storedDisabledNames(const Settings &settings)
{
    const std::optional<QString> text = settings.stringValue(disabledKey);
    if (!text)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return {};
    QSet<QString> names;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return {};
        names.insert(value.toString());
    }
    return names;
}

} // namespace

bool FeatureSetMigration::run(Settings &settings)
{
    if (settings.contains(markerKey))
        return false;

    const bool unlocked = settings.boolValue(lockedKey) == false;
    if (!unlocked) {
        QSet<QString> names = storedDisabledNames(settings);
        for (const ItemType type : ItemType::advancedTypes())
            names.insert(type.rawValue());
        QStringList sorted(names.begin(), names.end());
        // Plain comparison of UTF-16 units: the type names are ASCII, so this
        // is code-point order.
        std::sort(sorted.begin(), sorted.end());
        settings.setString(disabledKey, JsonWriter::array(sorted));
    }
    if (unlocked && !settings.contains(lockButtonKey))
        settings.setBool(lockButtonKey, false);
    settings.remove(lockedKey);
    settings.setBool(markerKey, true);
    return true;
}

} // namespace tessaly
