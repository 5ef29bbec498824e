/*
 * Converts the vault's three category lists between the user's settings, JSON bytes and a file on
 * disk. The two sources treat bad input differently: user settings fall back key by key, while a
 * vault file is accepted whole or replaced whole by the built-in defaults. Both go through the
 * same strict check for arrays of strings, and reading a file does not consult the user's
 * settings.
 */
#include "VaultSettings.h"

#include "VaultFileSystem.h"
#include "VaultJson.h"

#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly {

namespace {

const QLatin1String hiddenKey("defaultHiddenCategories");
const QLatin1String upliftedKey("defaultUpliftedCategories");
const QLatin1String orderKey("defaultCategoryOrder");

// An absent member arrives as an undefined value and fails the array test, so it gives none,
// whereas [] gives an empty list. One element of another type rejects the whole array: ["task", 3]
// gives none, not ["task"].
std::optional<QStringList> stringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.push_back(element.toString());
    }
    return strings;
}

QStringList settingList(const Settings &settings, const QString &key, const QStringList &fallback)
{
    const std::optional<QString> text = settings.stringValue(key);
    if (!text)
        return fallback;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return fallback;
    // A stored [] is a valid choice and stays empty; the fallback replaces only a list that cannot
    // be read.
    return stringArray(document.array()).value_or(fallback);
}

} // namespace

VaultSettings VaultSettings::defaults()
{
    return VaultSettings{{},
                         {QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("question"),
                          QStringLiteral("quotation")},
                         {}};
}

VaultSettings VaultSettings::fromDefaults(const Settings &settings)
{
    const VaultSettings fallback = defaults();
    // The initializers are positional and all three members have the same type, so swapping two
    // lines would compile and silently exchange the lists.
    return VaultSettings{settingList(settings, hiddenKey, fallback.defaultHiddenCategories),
                         settingList(settings, upliftedKey, fallback.defaultUpliftedCategories),
                         settingList(settings, orderKey, fallback.defaultCategoryOrder)};
}

VaultSettings VaultSettings::fromDefaults() { return fromDefaults(Settings::shared()); }

QByteArray VaultSettings::toJson() const
{
    VaultJson json;
    // The keys are added in alphabetical order, which differs from the order the struct declares
    // them in.
    json.add(orderKey, VaultJson::array(defaultCategoryOrder));
    json.add(hiddenKey, VaultJson::array(defaultHiddenCategories));
    json.add(upliftedKey, VaultJson::array(defaultUpliftedCategories));
    return json.toBytes();
}

std::optional<VaultSettings> VaultSettings::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto hidden = stringArray(object.value(hiddenKey));
    const auto uplifted = stringArray(object.value(upliftedKey));
    const auto order = stringArray(object.value(orderKey));
    // Testing the optionals rather than the lists lets empty arrays through; a single missing or
    // malformed member discards the other two as well.
    if (!hidden || !uplifted || !order)
        return std::nullopt;
    return VaultSettings{*hidden, *uplifted, *order};
}

VaultSettings VaultSettings::readFile(const QString &path)
{
    if (const std::optional<QByteArray> bytes = VaultFileSystem::readRegularFile(path)) {
        if (std::optional<VaultSettings> settings = fromJson(*bytes))
            return *settings;
    }
    return defaults();
}

} // namespace tessaly
