// find-apply: a note on standard input; prints the text of every item the
// rendered pane shows, one per line, after the note's find directives.
//
// As in the pane: the note goes through the sync engine, whose items carry
// their sections (moves applied); directives come from the find items with
// content, in item order; completion and move lines show no text here. Code is shown as
// written; every other item is shown without its inline markers, and so are
// the replacements put into it, unless --inline-formatting-disabled.

#include "DevCommand.h"
#include "MappingOption.h"

#include "storage/SyncEngine.h"

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/InlineFormatter.h"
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
    const QList<NoteItem> items =
        SyncEngine(mapping).sync(0, note, {}, blocksDisabled, inlineFormattingDisabled).items;

    QList<FindDirective> directives;
    for (const NoteItem &item : items) {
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

    for (const NoteItem &item : items) {
        if (item.type == ItemType::completion || item.type == ItemType::move)
            continue;
        const bool asWritten = inlineFormattingDisabled || item.type == ItemType::code;
        const QString text = asWritten ? item.content : InlineFormatter::stripMarkers(item.content);
        writeLine(FindDirective::applyReplacements(text, asWritten ? directives : shownDirectives, item.type,
                                                   item.lineNumber, item.sectionHeading, item.blockName));
    }
    return 0;
}

const CommandRegistrar findCommands{
    {QStringLiteral("find-apply"),
     QStringLiteral("find-apply [--mapping JSON] [--inline-formatting-disabled] [--blocks-disabled]   note on stdin "
                    "-> each shown item's text after the find directives"),
     runFindApply},
};

} // namespace
} // namespace tessaly::dev
