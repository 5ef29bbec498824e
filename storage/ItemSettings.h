#pragma once

#include "TessalyCore/ItemType.h"

#include <QSet>

namespace tessaly {

class Settings;

// The settings that decide how a note's text becomes items, for every road
// that derives them (the editor, the vault's outside changes). Each is read
// afresh on every call, so a change takes effect at the next parse.

// The item types the user switched off, from the setting "disabledPrefixes":
// JSON text of an array of item-type raw names. Names of no type are skipped,
// so an array of unknown names disables nothing; a missing key, or text that
// is not an array of strings only, gives the advanced types.
QSet<ItemType> loadDisabledPrefixes();
QSet<ItemType> loadDisabledPrefixes(const Settings &settings);
// Multi-line blocks ("multiLineBlocksDisabled") and inline formatting
// ("inlineFormattingDisabled") are off unless the setting holds the Boolean
// false.
bool loadBlocksDisabled(const Settings &settings);
bool loadInlineFormattingDisabled(const Settings &settings);

} // namespace tessaly
