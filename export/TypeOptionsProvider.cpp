/*
 * Lists the labels a user can pick as a type and turns a picked label back into its prefix.
 * Choices::load gathers the settings into one value, which both other functions only read, so
 * passing the same value to both keeps list and lookup in agreement. The lookup accepts more than
 * the list offers.
 */
#include "TypeOptionsProvider.h"

#include "platform/Settings.h"

namespace tessaly {

TypeOptionsProvider::Choices TypeOptionsProvider::Choices::load(const Settings &settings, QSet<ItemType> disabled)
{
    Choices choices;
    // A missing setting and one that cannot be read as a mapping end alike: the default mapping
    // set by the member's initializer stays.
    if (const std::optional<QString> stored = settings.stringValue(QStringLiteral("prefixMapping"))) {
        if (std::optional<PrefixMapping> mapping = PrefixMapping::fromRawValue(*stored))
            choices.mapping = std::move(*mapping);
    }
    choices.callouts = CalloutStore::load(settings);
    choices.disabled = std::move(disabled);
    return choices;
}

QStringList TypeOptionsProvider::results(const Choices &choices)
{
    // This order is the order of the labels. A type left out here is not offered, yet its label is
    // still looked up among all cases below.
    static const QList<ItemType> offered{ItemType::task,     ItemType::completion, ItemType::heading,
                                         ItemType::bullet,   ItemType::numbered,   ItemType::highlight,
                                         ItemType::question, ItemType::quotation,  ItemType::code,
                                         ItemType::math,     ItemType::timer,      ItemType::loopingTimer,
                                         ItemType::table,    ItemType::media};
    QStringList labels;
    for (const ItemType type : offered) {
        if (!choices.disabled.contains(type))
            labels.push_back(type.captureLabel());
    }
    // The disabled set holds item types only, so it does not filter callouts.
    for (const CalloutDefinition &definition : choices.callouts.customDefinitions()) {
        if (choices.mapping.prefixForCalloutId(definition.id()))
            labels.push_back(definition.name());
    }
    return labels;
}

std::optional<QString> TypeOptionsProvider::prefixForTypeOption(const std::optional<QString> &label,
                                                                const Choices &choices)
{
    if (!label)
        return std::nullopt;
    // Item types come first: a callout named like a type's label yields the type's prefix.
    for (const ItemType type : ItemType::allCases()) {
        if (type.captureLabel() == *label)
            return choices.mapping.prefix(type);
    }
    // The first callout with the name decides, even if it has no prefix.
    for (const CalloutDefinition &definition : choices.callouts.customDefinitions()) {
        if (definition.name() == *label)
            return choices.mapping.prefixForCalloutId(definition.id());
    }
    return std::nullopt;
}

} // namespace tessaly
