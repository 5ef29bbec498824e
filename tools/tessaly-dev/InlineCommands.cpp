// Inline formatting and HTML escaping. Each command reads one item text from
// standard input; a single final line feed is not part of it, so that
// `echo '*a*' | tessaly-dev inline-html` works as expected.

#include "DevCommand.h"

#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/JsonWriter.h"

using namespace tessaly;
using namespace tessaly::dev;

namespace {

int inlineHtml(Args &args)
{
    args.finish();
    writeLine(InlineFormatter::toHTML(readStdinItem()));
    return 0;
}

int inlineParse(Args &args)
{
    args.finish();
    const InlineFormatResult result = InlineFormatter::parse(readStdinItem());
    writeLine(result.text);
    for (const InlineFormat &format : result.formats) {
        writeLine(JsonWriter()
                      .add(QStringLiteral("location"), qint64(format.range.location))
                      .add(QStringLiteral("length"), qint64(format.range.length))
                      .add(QStringLiteral("style"), inlineStyleName(format.style))
                      .toString());
    }
    return 0;
}

int escape(Args &args)
{
    args.finish();
    writeLine(htmlEscaped(readStdinItem()));
    return 0;
}

const CommandRegistrar inlineCommands{
    {QStringLiteral("inline-html"), QStringLiteral("inline-html            item text on stdin -> HTML fragment"), inlineHtml},
    {QStringLiteral("inline-parse"), QStringLiteral("inline-parse           item text on stdin -> shown text, then one JSON object per styled range"), inlineParse},
    {QStringLiteral("escape"), QStringLiteral("escape                 text on stdin -> HTML-escaped text"), escape},
};

} // namespace
