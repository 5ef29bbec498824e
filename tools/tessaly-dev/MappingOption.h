#pragma once

#include "DevCommand.h"

#include "TessalyCore/PrefixMapping.h"

namespace tessaly::dev {

// The "--mapping JSON" option that every command over note text accepts:
// the default mapping when absent, a usage error when the text is rejected.
PrefixMapping mappingOption(Args &args);

} // namespace tessaly::dev
