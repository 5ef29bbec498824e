#pragma once

#include "CheatSheetInputs.h"
#include "CheatSheetPage.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace tessaly {

// Builds the cheat sheet's page from its inputs: the title, then each
// section whose kinds are enabled, with its sentences, prefix rows and
// examples. Example lines carry the user's prefixes; previews are fixed
// rows, of which only the kinds chosen from the settings vary.
class CheatSheetBuilder {
public:
    CheatSheetBuilder() = delete;

    static CheatSheetPage build(const CheatSheetInputs &inputs);

    // The two labels every kind has.
    static QString shortLabel(ItemType type);
    static QString typeDescription(ItemType type);

    // The kinds of "Line Prefixes" that are not disabled, in its fixed
    // order (media before numbered).
    static QList<ItemType> enabledTypes(const QSet<ItemType> &disabled);
    // The kinds a typed completion can target that are not disabled.
    static QList<ItemType> enabledCompletionTargets(const QSet<ItemType> &disabled);
    // With two targets or more, the first that is not task.
    static std::optional<ItemType> sampleCompletionTarget(const QSet<ItemType> &disabled);
    // The first, and the first two, find targets that are not disabled.
    static std::optional<ItemType> firstFindTarget(const QSet<ItemType> &disabled);
    static std::optional<std::pair<ItemType, ItemType>> findTargetPair(const QSet<ItemType> &disabled);
    // The kinds blocks can be made of.
    static const QSet<ItemType> &blockCapableTypes();
    // "Highlights, Questions & Quotes" and its shorter forms.
    static QString calloutSectionTitle(const QSet<ItemType> &disabled);
};

} // namespace tessaly
