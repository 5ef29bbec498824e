// Commands over the documents made from notes: Markdown import, and later the
// rendered HTML and Markdown and the preview.

#include "DevCommand.h"

#include "TessalyCore/MarkdownToTessaly.h"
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

// Markdown on standard input, the note text on standard output, nothing added.
int runImportMarkdown(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    args.finish();
    writeOut(MarkdownToTessaly::convert(readStdinText(), mapping));
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("import-md"), QStringLiteral("import-md [--mapping JSON]"), runImportMarkdown},
};

} // namespace
} // namespace tessaly::dev
