/*
 * Turns the JSON key lists in the settings into an ordered set of capture buttons, splits buttons
 * into rows and works out the panel's height. Order and visibility are settled apart: one list
 * only ranks the keys, while two others decide which of them survive. The height does not look at
 * the resulting buttons but counts the enabled keys straight from the settings.
 */
#include "CaptureLayout.h"

#include "TessalyCore/CalloutDefinition.h"
#include "TessalyCore/PrefixMapping.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/CalloutStore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessaly {

namespace {

const QString typesKey = QStringLiteral("quickCaptureTypes");
const QString disabledKey = QStringLiteral("disabledPrefixes");
const QString orderKey = QStringLiteral("defaultCategoryOrder");
const QString calloutKeyPrefix = QStringLiteral("callout:");

// Tells an empty list from an unusable text: "[]" gives a list with no entries, while broken JSON
// or a single non-string entry gives nullopt. loadStringArraySetting needs the difference to know
// when to fall back.
std::optional<QStringList> strictStringList(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        list.push_back(value.toString());
    }
    return list;
}

// Both tests are needed, since a raw name may belong to an item type that cannot have a button.
std::optional<ItemType> candidateType(const QString &key)
{
    const std::optional<ItemType> type = ItemType::fromRawValue(key);
    if (type && captureCandidateTypes().contains(*type))
        return type;
    return std::nullopt;
}

// Must stay the inverse of the cut in captureItems, which removes the prefix by its length.
QString calloutKeyOf(const CalloutDefinition &definition)
{
    return calloutKeyPrefix + definition.id();
}

} // namespace

QStringList decodeStringList(const QString &text)
{
    return strictStringList(text).value_or(QStringList());
}

const QList<ItemType> &captureCandidateTypes()
{
    static const QList<ItemType> types = {
        ItemType::task,   ItemType::highlight, ItemType::question, ItemType::quotation, ItemType::plainText,
        ItemType::bullet, ItemType::numbered,  ItemType::code,     ItemType::media,     ItemType::math,
        ItemType::timer,  ItemType::loopingTimer, ItemType::table,
    };
    return types;
}

QList<CaptureItem> captureItems(const QString &quickCaptureTypes, const QString &defaultCategoryOrder,
                                const QString &disabledPrefixes, const CalloutStore &callouts,
                                const PrefixMapping &mapping)
{
    // Only membership counts here, so the order and repeats of this list have no effect.
    const QStringList wantedList = decodeStringList(quickCaptureTypes);
    const QSet<QString> wanted(wantedList.begin(), wantedList.end());
    const QStringList disabledList = decodeStringList(disabledPrefixes);
    const QSet<QString> disabled(disabledList.begin(), disabledList.end());

    QStringList candidateKeys;
    for (ItemType type : captureCandidateTypes())
        candidateKeys.push_back(type.rawValue());
    QStringList calloutKeys;
    for (const CalloutDefinition &definition : callouts.customDefinitions())
        calloutKeys.push_back(calloutKeyOf(definition));

    // With candidates a, b and c, a callout x and the stored order c, x, c, the keys become c, x,
    // a, b. Unknown keys and repeats are dropped, and anything the order leaves out is appended.
    QStringList keys;
    for (const QString &key : decodeStringList(defaultCategoryOrder)) {
        if ((candidateKeys.contains(key) || calloutKeys.contains(key)) && !keys.contains(key))
            keys.push_back(key);
    }
    for (const QStringList *group : {&candidateKeys, &calloutKeys}) {
        for (const QString &key : *group) {
            if (!keys.contains(key))
                keys.push_back(key);
        }
    }

    QList<CaptureItem> items;
    for (const QString &key : keys) {
        // Disabling wins over being wanted.
        if (!wanted.contains(key) || disabled.contains(key))
            continue;
        if (const std::optional<ItemType> type = candidateType(key)) {
            items.push_back({key, type->prefix(mapping), type->captureLabel(), type, {}});
            continue;
        }
        // A key that is no candidate type can only be a callout's by now, as the others were
        // filtered out above, so cutting the first 8 characters leaves its id.
        const QString calloutId = key.mid(calloutKeyPrefix.size());
        const std::optional<CalloutDefinition> definition = callouts.definition(calloutId);
        const std::optional<QString> prefix = mapping.prefixForCalloutId(calloutId);
        if (!definition || !prefix)
            continue;
        items.push_back({key, *prefix, definition->name(), std::nullopt, definition->paletteColorId()});
    }
    return items;
}

QList<CaptureItem> captureItems(const Settings &settings, const PrefixMapping &mapping)
{
    return captureItems(settings.stringValue(typesKey, ItemType::defaultQuickCaptureTypes()),
                        settings.stringValue(orderKey, QStringLiteral("[]")),
                        settings.stringValue(disabledKey, ItemType::defaultDisabledPrefixes()),
                        CalloutStore::load(settings), mapping);
}

QList<QList<CaptureItem>> balancedRows(const QList<CaptureItem> &items, int maxPerRow)
{
    const qsizetype n = items.size();
    if (maxPerRow <= 0 || n <= 0)
        return {};
    // Rounds up: 10 items at 4 per row give 3 rows with a base of 3 and a remainder of 1, so
    // lengths of 4, 3 and 3. The check above keeps both divisors from being zero.
    const qsizetype rowCount = (n + maxPerRow - 1) / maxPerRow;
    const qsizetype base = n / rowCount;
    const qsizetype longer = n % rowCount;
    QList<QList<CaptureItem>> rows;
    qsizetype start = 0;
    for (qsizetype row = 0; row < rowCount; ++row) {
        const qsizetype length = base + (row < longer ? 1 : 0);
        rows.push_back(items.mid(start, length));
        start += length;
    }
    return rows;
}

QSet<QString> loadStringArraySetting(const Settings &settings, const QString &key, const QString &defaultJson)
{
    std::optional<QStringList> list;
    // A stored empty list is a valid choice and is kept; only an absent or undecodable one leads
    // to the default.
    if (const std::optional<QString> stored = settings.stringValue(key))
        list = strictStringList(*stored);
    if (!list)
        list = strictStringList(defaultJson);
    if (!list)
        return {};
    return QSet<QString>(list->begin(), list->end());
}

int activeCaptureTypeCount(const Settings &settings)
{
    const QSet<QString> types = loadStringArraySetting(settings, typesKey, ItemType::defaultQuickCaptureTypes());
    const QSet<QString> disabled = loadStringArraySetting(settings, disabledKey, ItemType::defaultDisabledPrefixes());
    // As sets, repeated keys count once, and a disabled key that is not among the types takes
    // nothing away.
    return int((types - disabled).size());
}

double panelHeightForCount(int activeCount)
{
    // Rounds up to rows of four: 4 types give 252, 5 give 316, and none leaves the bare 188.
    const int rows = activeCount > 0 ? (activeCount + 3) / 4 : 0;
    return 188.0 + 64.0 * rows;
}

double computePanelHeight(const Settings &settings)
{
    const int n = activeCaptureTypeCount(settings);
    const double height = panelHeightForCount(n);
    // The logged row count repeats the formula in panelHeightForCount, so the two must change
    // together.
    qCInfo(log::quickCaptureDrop, "computePanelHeight: activeCount=%ld rows=%ld height=%f", long(n),
           long(n > 0 ? (n + 3) / 4 : 0), height);
    return height;
}

} // namespace tessaly
