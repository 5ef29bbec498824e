// The styled text of one item as the rendered pane shows it: its characters,
// its links and its inline formats, under the user's settings.

#include "DevCommand.h"

#include "TessalyCore/JsonWriter.h"
#include "items/text/AttributedTextBuilder.h"
#include "rendered/RenderSettings.h"

#include <algorithm>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// Fills one request with the item and the two shared settings that matter here, lets
// AttributedTextBuilder do the work, and flattens the result into a single JSON object. The
// positions under "formats" count in the printed "text", which need not match the item as it was
// typed.
int linkify(Args &args)
{
    args.finish();
    const QString item = readStdinItem();
    const RenderSettings &settings = RenderSettings::shared();
    AttributedTextRequest request;
    request.text = item;
    request.inlineFormattingDisabled = settings.inlineFormattingDisabled();
    request.smartTypography = settings.smartTypography();
    const std::shared_ptr<const AttributedText> text = AttributedTextBuilder::make(request);

    QStringList links;
    for (const TextLink &link : text->links) {
        links.push_back(JsonWriter()
                            .add(QStringLiteral("start"), link.start)
                            .add(QStringLiteral("length"), link.length)
                            .add(QStringLiteral("url"), QString::fromUtf8(link.url.toEncoded()))
                            .toString());
    }
    // The builder's format list can hold ranges that carry no inline style. The property test has
    // to come first because intProperty() gives 0 for a missing property, which the cast below
    // would turn into a style. Empty ranges style no character and are dropped.
    QList<QTextLayout::FormatRange> styledRanges;
    for (const QTextLayout::FormatRange &range : text->styled.formats) {
        if (range.format.hasProperty(AttributedText::inlineStyleProperty) && range.length > 0)
            styledRanges.push_back(range);
    }
    // Stable, so that two styles starting at the same character keep the builder's order: starts
    // 4, 0, 4 print as 0 and then the two 4s in the order they came.
    std::stable_sort(styledRanges.begin(), styledRanges.end(),
                     [](const auto &a, const auto &b) { return a.start < b.start; });
    QStringList formats;
    for (const QTextLayout::FormatRange &range : std::as_const(styledRanges)) {
        const auto style = InlineStyle(range.format.intProperty(AttributedText::inlineStyleProperty));
        formats.push_back(JsonWriter()
                              .add(QStringLiteral("start"), range.start)
                              .add(QStringLiteral("length"), range.length)
                              .add(QStringLiteral("style"), inlineStyleName(style))
                              .toString());
    }
    // The entries are already JSON text, so the arrays go in raw; add() would quote them as
    // strings. With no entries the join is empty and the field reads [].
    writeLine(JsonWriter()
                  .add(QStringLiteral("text"), text->styled.text)
                  .addRaw(QStringLiteral("links"), QLatin1Char('[') + links.join(QLatin1Char(',')) + QLatin1Char(']'))
                  .addRaw(QStringLiteral("formats"),
                          QLatin1Char('[') + formats.join(QLatin1Char(',')) + QLatin1Char(']'))
                  .toString());
    return 0;
}

const CommandRegistrar linkifyCommands{
    {QStringLiteral("linkify"),
     QStringLiteral("linkify                item text on stdin -> {\"text\", \"links\", \"formats\"} as the rendered pane shows it"),
     linkify, widgetApplication},
};

} // namespace
