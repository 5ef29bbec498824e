// find-apply: a note on standard input; prints the text of every item the
// rendered pane shows, one per line, after the note's find directives.
//
// As in the pane: directives come from the find items with content, in item
// order; items are those the sync keeps (block openers, closers and name
// lines, hard breaks, completions, moves and comments show no text here);
// a heading starts a section and a hard break ends it. Code is shown as
// written; every other item is shown without its inline markers, and so are
// the replacements put into it, unless --inline-formatting-disabled.

#include "DevCommand.h"
#include "MappingOption.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/FindDirective.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

namespace tessaly::dev {
namespace {

int runFindApply(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    const bool inlineFormattingDisabled = args.flag(QStringLiteral("--inline-formatting-disabled"));
    const bool blocksDisabled = args.flag(QStringLiteral("--blocks-disabled"));
    args.finish();

    const QString note = readStdinText();
    const QList<ProcessedItem> items =
        BlockParser().process(MarkupParser(mapping).parse(note, {}, blocksDisabled), {}, blocksDisabled);

    QList<FindDirective> directives;
    for (const ProcessedItem &item : items) {
        if (item.type == ItemType::find && !item.content.isEmpty())
            directives.push_back(FindDirective(item.content, mapping, item.lineNumber, inlineFormattingDisabled));
    }
    // Formatted text shows replacements formatted too.
    QList<FindDirective> shownDirectives = directives;
    if (!inlineFormattingDisabled) {
        for (FindDirective &d : shownDirectives) {
            if (d.replacement)
                d.replacement = InlineFormatter::stripMarkers(*d.replacement);
        }
    }

    std::optional<QString> section;
    for (const ProcessedItem &item : items) {
        if (item.isBlockDelimiter)
            continue;
        switch (item.type) {
        case ItemType::hardBreak:
            section.reset();
            continue;
        case ItemType::completion:
        case ItemType::move:
        case ItemType::comment:
            continue;
        case ItemType::heading:
            section = item.content;
            break;
        default:
            break;
        }
        const bool asWritten = inlineFormattingDisabled || item.type == ItemType::code;
        const QString text = asWritten ? item.content : InlineFormatter::stripMarkers(item.content);
        writeLine(FindDirective::applyReplacements(text, asWritten ? directives : shownDirectives, item.type,
                                                   item.lineNumber, section, item.blockName));
    }
    return 0;
}

const CommandRegistrar registrar{
    {QStringLiteral("find-apply"),
     QStringLiteral("find-apply [--mapping JSON] [--inline-formatting-disabled] [--blocks-disabled]   note on stdin "
                    "-> each shown item's text after the find directives"),
     runFindApply},
};

} // namespace
} // namespace tessaly::dev
