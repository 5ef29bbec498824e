// Commands over the documents made from notes: Markdown import, and the
// rendered HTML page and Markdown text.

#include "DevCommand.h"

#include "TessalyCore/MarkdownToTessaly.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/TessalyRenderer.h"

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

int runRenderHtml(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    const auto title = args.option(QStringLiteral("--title"));
    args.finish();
    writeOut(TessalyRenderer::renderHTML(readStdinText(), mapping, title));
    return 0;
}

int runRenderMarkdown(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    args.finish();
    writeOut(TessalyRenderer::renderMarkdown(readStdinText(), mapping));
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("import-md"), QStringLiteral("import-md [--mapping JSON]"), runImportMarkdown},
    {QStringLiteral("render-html"), QStringLiteral("render-html [--title TITLE] [--mapping JSON]"),
     runRenderHtml},
    {QStringLiteral("render-md"), QStringLiteral("render-md [--mapping JSON]"), runRenderMarkdown},
};

} // namespace
} // namespace tessaly::dev
