#pragma once

#include "TessalyCore/PrefixMapping.h"

namespace tessaly {

class Settings;

// The user's prefix mapping, from the setting "prefixMapping" (JSON text);
// the default mapping when the key is missing, holds no text, or its text
// is no mapping.
PrefixMapping loadPrefixMapping(const Settings &settings);

} // namespace tessaly
