// The line parser and block grouping over a whole note: one parsed line per
// line-feed piece, holding that piece; every grouped item's line number in
// range and no line giving two items; grouping while the lines are read gives
// the items of grouping them all.

#include "FuzzCheck.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QSet>

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("parse"), QStringLiteral("process"),
                                              QStringLiteral("sections"), QStringLiteral("sync")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const QStringList pieces = text->split(QLatin1Char('\n'));
    const MarkupParser parser(PrefixMapping::defaults());
    for (const bool blocksDisabled : {false, true}) {
        const QList<ParsedLine> lines = parser.parse(*text, {}, blocksDisabled);
        FUZZ_CHECK(lines.size() == pieces.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            FUZZ_CHECK(lines[i].lineNumber == i);
            FUZZ_CHECK(lines[i].rawText == pieces[i]);
            FUZZ_CHECK(lines[i].indentLevel >= 0 && lines[i].indentLevel <= 5);
        }
        const QList<ProcessedItem> items = BlockParser().process(lines, {}, blocksDisabled);
        FUZZ_CHECK(BlockParser().process(parser, *text, {}, blocksDisabled) == items);
        QSet<int> used;
        for (const ProcessedItem &item : items) {
            FUZZ_CHECK(item.lineNumber >= 0 && item.lineNumber < lines.size());
            FUZZ_CHECK(!used.contains(item.lineNumber));
            used.insert(item.lineNumber);
        }
    }
    return 0;
}
