#pragma once

#include "TessalyCore/ItemType.h"
#include "TessalyCore/PrefixMapping.h"
#include "storage/CalloutStore.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class Settings;

// Everything the cheat sheet's page is built from: the seven settings it
// reads, decoded once, and the prefix mapping of the window it shows in.
// Built-in kinds take their prefixes from the window's mapping; custom
// callouts take theirs from the stored one.
struct CheatSheetInputs {
    // The font sizes the zoom commands step between; a stored size outside
    // is held to them.
    static constexpr double minimumFontSize = 10;
    static constexpr double maximumFontSize = 24;
    static constexpr double defaultFontSize = 15;

    QSet<ItemType> disabledTypes = ItemType::advancedTypes();
    CalloutStore calloutStore = CalloutStore::defaultStore();
    PrefixMapping storedMapping = PrefixMapping::defaults();
    PrefixMapping mapping = PrefixMapping::defaults();
    double fontSize = defaultFontSize;
    QString fontFamily;
    bool multiLineBlocksDisabled = true;
    bool inlineFormattingDisabled = true;

    // "disabledPrefixes", "calloutDefinitions", "prefixMapping",
    // "renderedFontSize", "renderedFontFamily", "multiLineBlocksDisabled",
    // "inlineFormattingDisabled".
    static const QStringList &settingsKeys();

    // Any value of the wrong type or shape reads as that key's default.
    static CheatSheetInputs read(const Settings &settings, const PrefixMapping &windowMapping);
    // The stored size held to the zoom range; the default when it is not a number.
    static double heldFontSize(std::optional<double> stored);

    bool operator==(const CheatSheetInputs &) const = default;
};

} // namespace tessaly
