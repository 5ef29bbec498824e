/*
 * Fetches one option through Args and lets PrefixMapping parse its text, so that callers receive a
 * usable mapping or a thrown UsageError.
 */
#include "MappingOption.h"

namespace tessaly::dev {

PrefixMapping mappingOption(Args &args)
{
    const auto text = args.option(QStringLiteral("--mapping"));
    if (!text)
        return PrefixMapping::defaults();
    const auto mapping = PrefixMapping::fromRawValue(*text);
    if (!mapping)
        throw UsageError(QStringLiteral("--mapping is not a JSON object of strings"));
    return *mapping;
}

} // namespace tessaly::dev
