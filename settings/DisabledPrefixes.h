#pragma once

#include "TessalyCore/ItemType.h"

#include <QSet>

namespace tessaly {

class Settings;

// The item types the user switched off, from the setting "disabledPrefixes":
// JSON text of an array of item-type raw names. Names of no type are skipped,
// so an array of unknown names disables nothing; a missing key, or text that
// is not an array of strings only, gives the advanced types. Read afresh on
// every call, so a change takes effect at the next parse.
QSet<ItemType> loadDisabledPrefixes();
QSet<ItemType> loadDisabledPrefixes(const Settings &settings);

} // namespace tessaly
