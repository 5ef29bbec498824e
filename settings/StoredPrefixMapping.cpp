/*
 * Reads one text setting and parses it, ending at the defaults whenever the read or the parse
 * yields nothing.
 */
#include "StoredPrefixMapping.h"

#include "platform/Settings.h"

namespace tessaly {

PrefixMapping loadPrefixMapping(const Settings &settings)
{
    if (const auto text = settings.stringValue(QStringLiteral("prefixMapping"))) {
        if (auto mapping = PrefixMapping::fromRawValue(*text))
            return *mapping;
    }
    return PrefixMapping::defaults();
}

} // namespace tessaly
