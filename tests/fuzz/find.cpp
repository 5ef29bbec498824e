// Find directives: parsed from every find line of a note, then carried out
// on every item. No directive list, and directives without a replacement,
// leave an item's text as it is; however they chain, the shown text stays
// within its bound.

#include "FuzzCheck.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/FindDirective.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("find-apply")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const PrefixMapping &mapping = PrefixMapping::defaults();
    const QList<ParsedLine> lines = MarkupParser(mapping).parse(*text, {}, false);
    QList<FindDirective> directives;
    QList<FindDirective> withoutReplacement;
    for (const ParsedLine &line : lines) {
        if (line.type != ItemType::find)
            continue;
        directives.push_back(FindDirective(line.content, mapping, line.lineNumber, false));
        withoutReplacement.push_back(directives.last());
        withoutReplacement.last().replacement.reset();
    }
    for (const ProcessedItem &item : BlockParser().process(lines, {}, false)) {
        const std::optional<QString> noHeading;
        const QString shown = FindDirective::applyReplacements(item.content, directives, item.type, item.lineNumber,
                                                               noHeading, item.blockName);
        FUZZ_CHECK(shown.size() <= FindDirective::maximumShownLength(item.content.size()));
        FUZZ_CHECK(FindDirective::applyReplacements(item.content, {}, item.type, item.lineNumber, noHeading,
                                                    item.blockName) == item.content);
        FUZZ_CHECK(FindDirective::applyReplacements(item.content, withoutReplacement, item.type, item.lineNumber,
                                                    noHeading, item.blockName) == item.content);
    }
    return 0;
}
