// Commands over the prefix mapping, the line parser and block grouping.

#include "DevCommand.h"

#include "TessalyCore/PrefixMapping.h"

namespace tessaly::dev {
namespace {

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

int runMapping(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    args.finish();
    writeLine(mapping.rawValue());
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("mapping"), QStringLiteral("mapping [--mapping JSON]"), runMapping},
};

} // namespace
} // namespace tessaly::dev
