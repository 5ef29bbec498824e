// Commands over the prefix mapping, the line parser and block grouping.

#include "DevCommand.h"
#include "MappingOption.h"
#include "RecordFormat.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/JsonWriter.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

namespace tessaly::dev {
namespace {

// The options that parse and process share; the caller reads its own and
// then finishes the arguments.
struct ParseOptions {
    PrefixMapping mapping;
    QSet<ItemType> locked;
    bool blocksDisabled = false;
};

// Takes the shared options out of args but does not finish them, because runParse still has to let
// RecordFormat read its own from the same args.
ParseOptions parseOptions(Args &args)
{
    ParseOptions options;
    options.mapping = mappingOption(args);
    if (const auto names = args.option(QStringLiteral("--locked"))) {
        // Empty parts are dropped, so a doubled or trailing comma is harmless and "--locked ,"
        // locks nothing. Names are not trimmed here: "a, b" looks up " b" with its space. A name
        // given twice ends up in the set once.
        for (const QString &name : names->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto type = ItemType::fromRawValue(name);
            if (!type)
                throw UsageError(QStringLiteral("--locked: no item type is named \"%1\"").arg(name));
            options.locked.insert(*type);
        }
    }
    options.blocksDisabled = args.flag(QStringLiteral("--blocks-disabled"));
    return options;
}

// Keeps an absent type absent rather than turning it into an empty string, so the output can tell
// "no target" from a named one.
std::optional<QString> rawName(const std::optional<ItemType> &type)
{
    if (!type)
        return std::nullopt;
    return type->rawValue();
}

// The names and order given here are the command's output format. runParse also builds its
// defaults through this function, so a field added here is at once accepted by --fields and known
// to --short.
JsonRecord record(const ParsedLine &line)
{
    return JsonRecord()
        .add(QStringLiteral("type"), line.type.rawValue())
        .add(QStringLiteral("content"), line.content)
        .add(QStringLiteral("rawText"), line.rawText)
        .add(QStringLiteral("lineNumber"), line.lineNumber)
        .add(QStringLiteral("completionTarget"), rawName(line.completionTarget))
        .add(QStringLiteral("isEscaped"), line.isEscaped)
        .add(QStringLiteral("isBlockDelimiter"), line.isBlockDelimiter)
        .add(QStringLiteral("languageHint"), line.languageHint)
        .add(QStringLiteral("moveDestination"), line.moveDestination)
        .add(QStringLiteral("indentLevel"), line.indentLevel)
        .add(QStringLiteral("calloutId"), line.calloutId);
}

int runParse(Args &args)
{
    const ParseOptions options = parseOptions(args);
    // A default-made line supplies the field names and the values --short compares with. The
    // constructor reads options from args, so it has to run before args.finish().
    RecordFormat format(args, record(ParsedLine()));
    args.finish();
    // Input is read only after the options, so an unknown locked name ends the command without
    // waiting for stdin.
    const QString text = readStdinText();
    const MarkupParser parser(options.mapping);
    for (const ParsedLine &line : parser.parse(text, options.locked, options.blocksDisabled))
        writeLine(format.toJson(record(line)));
    return 0;
}

// Writes straight to a JsonWriter instead of through a RecordFormat, so every field is printed and
// process takes neither --fields nor --short.
QString toJson(const ProcessedItem &item)
{
    return JsonWriter()
        .add(QStringLiteral("type"), item.type.rawValue())
        .add(QStringLiteral("content"), item.content)
        .add(QStringLiteral("lineNumber"), item.lineNumber)
        .add(QStringLiteral("completionTarget"), rawName(item.completionTarget))
        .add(QStringLiteral("isEscaped"), item.isEscaped)
        .add(QStringLiteral("isBlock"), item.isBlock)
        .add(QStringLiteral("blockGroupId"), item.blockGroupId)
        .add(QStringLiteral("isBlockDelimiter"), item.isBlockDelimiter)
        .add(QStringLiteral("blockName"), item.blockName)
        .add(QStringLiteral("languageHint"), item.languageHint)
        .add(QStringLiteral("moveDestination"), item.moveDestination)
        .add(QStringLiteral("indentLevel"), item.indentLevel)
        .add(QStringLiteral("calloutId"), item.calloutId)
        .toString();
}

int runProcess(Args &args)
{
    const ParseOptions options = parseOptions(args);
    args.finish();
    const QString text = readStdinText();
    const MarkupParser parser(options.mapping);
    // The same locked set and blocksDisabled value go to the parser and to the block grouping
    // below; both stages must work from the same settings.
    const QList<ParsedLine> lines = parser.parse(text, options.locked, options.blocksDisabled);
    for (const ProcessedItem &item : BlockParser().process(lines, options.locked, options.blocksDisabled))
        writeLine(toJson(item));
    return 0;
}

// Prints the mapping that the same --mapping option would give parse and process, without reading
// any text.
int runMapping(Args &args)
{
    const PrefixMapping mapping = mappingOption(args);
    args.finish();
    writeLine(mapping.rawValue());
    return 0;
}

// Built during static initialization, which is fine for the RecordFormat calls since they use only
// literals and locals. They get false because runParse passes no id fields, so --relative-ids is
// never read there.
const CommandRegistrar parseCommands{
    {QStringLiteral("parse"),
     QStringLiteral("parse [--mapping JSON] [--locked NAME,NAME] [--blocks-disabled] ") + RecordFormat::usage(false) +
         QStringLiteral("\n                         note text on stdin -> each line's fields, one JSON object each") +
         RecordFormat::help(false),
     runParse},
    {QStringLiteral("process"),
     QStringLiteral("process [--mapping JSON] [--locked NAME,NAME] [--blocks-disabled]"), runProcess},
    {QStringLiteral("mapping"), QStringLiteral("mapping [--mapping JSON]"), runMapping},
};

} // namespace
} // namespace tessaly::dev
