/*
 * Decodes the stored settings into one comparable value. An absent number, string or flag is
 * replaced by a default here, so code that uses the inputs needs no fallback for them.
 */
#include "CheatSheetInputs.h"

#include "platform/Settings.h"
#include "storage/ItemSettings.h"
#include "vault/WindowContext.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

// A key that read() uses must be listed here too, because CheatSheetModel ignores changes to keys
// outside this list.
const QStringList &CheatSheetInputs::settingsKeys()
{
    static const QStringList keys{
        QStringLiteral("disabledPrefixes"),        QStringLiteral("calloutDefinitions"),
        QStringLiteral("prefixMapping"),           QStringLiteral("renderedFontSize"),
        QStringLiteral("renderedFontFamily"),      QStringLiteral("multiLineBlocksDisabled"),
        QStringLiteral("inlineFormattingDisabled"),
    };
    return keys;
}

double CheatSheetInputs::heldFontSize(std::optional<double> stored)
{
    // NaN would pass through clamp, and since it never equals itself, two reads of the same
    // settings would compare as different.
    if (!stored || std::isnan(*stored))
        return defaultFontSize;
    // A stored 8 gives 10 and 30 gives 24.
    return std::clamp(*stored, minimumFontSize, maximumFontSize);
}

CheatSheetInputs CheatSheetInputs::read(const Settings &settings, const PrefixMapping &windowMapping)
{
    CheatSheetInputs inputs;
    // Decoded once here: the builders ask for the set many times over.
    inputs.disabledTypes = loadDisabledPrefixes(settings);
    inputs.calloutStore = CalloutStore::load(settings);
    inputs.storedMapping = WindowContext::storedPrefixMapping(settings);
    inputs.mapping = windowMapping;
    inputs.fontSize = heldFontSize(settings.numberValue(QStringLiteral("renderedFontSize")));
    inputs.fontFamily = settings.stringValue(QStringLiteral("renderedFontFamily")).value_or(QString());
    // Both flags count as disabled when absent, matching the member initializers.
    inputs.multiLineBlocksDisabled = settings.boolValue(QStringLiteral("multiLineBlocksDisabled")).value_or(true);
    inputs.inlineFormattingDisabled = settings.boolValue(QStringLiteral("inlineFormattingDisabled")).value_or(true);
    return inputs;
}

} // namespace tessaly
