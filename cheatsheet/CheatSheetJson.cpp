/*
 * Writes a page as JSON from the top down: the page asks for its sections, these for their
 * elements, and an example for its preview rows. Each level returns finished JSON text, which its
 * parent inserts with addRaw; plain values go through add. No state is shared between calls, so an
 * element or a preview row can also be written alone.
 */
#include "CheatSheetJson.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "TessalyCore/JsonWriter.h"

namespace tessaly {

namespace {

using Row = CheatSheetPreviewRow;

// The write callback must return complete JSON for one value, because the parts are joined as they
// are, with no quoting or escaping. Lists of plain strings therefore go through JsonWriter::array
// instead. Parts 1 and 2 give [1,2], and an empty list gives [].
template <typename List, typename Write>
QString array(const List &values, Write write)
{
    QStringList parts;
    for (const auto &value : values)
        parts.append(write(value));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The run's kind is shown by which key is present: "prefix" with the item type's raw name, "pipe"
// with true, or neither for any other kind. The two never appear together.
QString run(const CheatSheetRun &run)
{
    JsonWriter writer;
    writer.add(QStringLiteral("text"), run.text);
    if (run.kind == CheatSheetRun::Kind::prefix)
        writer.add(QStringLiteral("prefix"), run.type.rawValue());
    else if (run.kind == CheatSheetRun::Kind::pipe)
        writer.add(QStringLiteral("pipe"), true);
    return writer.toString();
}

// These strings are part of the output format, so renaming an enumerator need not change what
// readers see. The switch has no default, which lets a compiler warn about a kind without a name;
// the empty string after it is reached only by a value that matches no case.
QString rowName(Row::Kind kind)
{
    switch (kind) {
    case Row::Kind::heading: return QStringLiteral("heading");
    case Row::Kind::task: return QStringLiteral("task");
    case Row::Kind::taskPair: return QStringLiteral("taskPair");
    case Row::Kind::calloutCard: return QStringLiteral("calloutCard");
    case Row::Kind::bullet: return QStringLiteral("bullet");
    case Row::Kind::numbered: return QStringLiteral("numbered");
    case Row::Kind::timer: return QStringLiteral("timer");
    case Row::Kind::phasedTimer: return QStringLiteral("phasedTimer");
    case Row::Kind::table: return QStringLiteral("table");
    case Row::Kind::namedBlock: return QStringLiteral("namedBlock");
    case Row::Kind::styledText: return QStringLiteral("styledText");
    case Row::Kind::math: return QStringLiteral("math");
    case Row::Kind::code: return QStringLiteral("code");
    case Row::Kind::mediaTile: return QStringLiteral("mediaTile");
    case Row::Kind::caption: return QStringLiteral("caption");
    }
    return QString();
}

QString tokenName(CheatSheetCodeToken::Token token)
{
    switch (token) {
    case CheatSheetCodeToken::Token::keyword: return QStringLiteral("keyword");
    case CheatSheetCodeToken::Token::number: return QStringLiteral("number");
    case CheatSheetCodeToken::Token::function: return QStringLiteral("function");
    case CheatSheetCodeToken::Token::plain: return QStringLiteral("plain");
    }
    return QString();
}

} // namespace

// Writes the row's kind, then only the fields that kind uses. A bullet gives "row", "text" and
// "level", even if its other fields are filled in. A new kind needs a case here as well as in
// rowName, or only its "row" key is written.
QString CheatSheetJson::previewRow(const CheatSheetPreviewRow &row)
{
    JsonWriter writer;
    writer.add(QStringLiteral("row"), rowName(row.kind));
    switch (row.kind) {
    case Row::Kind::heading:
    case Row::Kind::caption:
        writer.add(QStringLiteral("text"), row.text);
        break;
    case Row::Kind::task:
    case Row::Kind::taskPair:
        writer.add(QStringLiteral("text"), row.text).add(QStringLiteral("completed"), row.completed);
        break;
    case Row::Kind::calloutCard: {
        // A card without a callout is written with the placeholder's values, so the keys below are
        // present either way.
        const CalloutDefinition definition = row.callout.value_or(CalloutDefinition::placeholder());
        // The palette value is the id of the entry that the lookup returns, not the colour id held
        // by the definition.
        writer.add(QStringLiteral("text"), row.text)
            .add(QStringLiteral("calloutId"), definition.id())
            .add(QStringLiteral("symbol"), definition.icon())
            .add(QStringLiteral("palette"), CalloutColorPalette::entry(definition.paletteColorId()).id)
            .add(QStringLiteral("weight"), definition.isMediumWeight() ? "medium" : "regular")
            .add(QStringLiteral("italic"), definition.isItalic());
        break;
    }
    case Row::Kind::bullet:
        writer.add(QStringLiteral("text"), row.text).add(QStringLiteral("level"), row.level);
        break;
    case Row::Kind::numbered:
        writer.add(QStringLiteral("text"), row.text).add(QStringLiteral("number"), row.number);
        break;
    case Row::Kind::timer:
        writer.add(QStringLiteral("duration"), row.duration).add(QStringLiteral("symbol"), row.symbol);
        break;
    case Row::Kind::phasedTimer:
        writer.add(QStringLiteral("duration"), row.duration)
            .add(QStringLiteral("symbol"), row.symbol)
            .add(QStringLiteral("phaseName"), row.phaseName);
        break;
    case Row::Kind::table:
        // Rows become an array of string arrays: a row of a and b followed by a row of c gives
        // [["a","b"],["c"]]. Short rows are not padded to the number of headers.
        writer.add(QStringLiteral("title"), row.title)
            .addRaw(QStringLiteral("headers"), JsonWriter::array(row.headers))
            .addRaw(QStringLiteral("rows"), array(row.rows, [](const QStringList &cells) {
                        return JsonWriter::array(cells);
                    }));
        break;
    case Row::Kind::namedBlock:
        // The items are preview rows themselves, so this calls back into previewRow and a block
        // inside a block nests to the same depth in the output.
        writer.add(QStringLiteral("title"), row.title)
            .addRaw(QStringLiteral("items"), array(row.items, [](const Row &item) { return previewRow(item); }));
        break;
    case Row::Kind::styledText:
        // The whole text comes from the row and is not joined from the runs, so whoever fills the
        // row must keep the two in agreement. Both style flags are written for each run, even when
        // false.
        writer.add(QStringLiteral("text"), row.text)
            .addRaw(QStringLiteral("runs"), array(row.runs, [](const CheatSheetStyledRun &run) {
                        return JsonWriter()
                            .add(QStringLiteral("text"), run.text)
                            .add(QStringLiteral("bold"), run.bold)
                            .add(QStringLiteral("italic"), run.italic)
                            .toString();
                    }));
        break;
    case Row::Kind::math:
        writer.add(QStringLiteral("expression"), row.expression).add(QStringLiteral("result"), row.result);
        break;
    case Row::Kind::code:
        // The outer array has one entry per code line and the inner one an object per token. A
        // line without tokens stays as [], which keeps the line count.
        writer.addRaw(QStringLiteral("lines"), array(row.codeLines, [](const QList<CheatSheetCodeToken> &line) {
                          return array(line, [](const CheatSheetCodeToken &token) {
                              return JsonWriter()
                                  .add(QStringLiteral("text"), token.text)
                                  .add(QStringLiteral("token"), tokenName(token.token))
                                  .toString();
                          });
                      }));
        break;
    case Row::Kind::mediaTile:
        writer.add(QStringLiteral("symbol"), row.symbol).add(QStringLiteral("fileName"), row.fileName);
        break;
    }
    return writer.toString();
}

// The kind decides which member of the element is read; whatever the other members hold is left
// out.
QString CheatSheetJson::element(const CheatSheetElement &element)
{
    JsonWriter writer;
    switch (element.kind) {
    case CheatSheetElement::Kind::text:
        // The joined text is written beside its runs, so a reader that doesn't care about prefixes
        // can skip the runs. A style other than note comes out as "description".
        writer.add(QStringLiteral("element"), "text")
            .add(QStringLiteral("style"),
                 element.text.style == CheatSheetText::Style::note ? "note" : "description")
            .add(QStringLiteral("text"), element.text.text())
            .addRaw(QStringLiteral("runs"), array(element.text.runs, run));
        break;
    case CheatSheetElement::Kind::prefixRow: {
        const CheatSheetPrefixRow &row = element.prefixRow;
        writer.add(QStringLiteral("element"), "prefixRow")
            .add(QStringLiteral("prefix"), row.prefix)
            .add(QStringLiteral("label"), row.label)
            .add(QStringLiteral("description"), row.description);
        // A missing type or callout is written as an explicit null, so a prefix row has the same
        // keys in each case. The callout is given by id alone, without the look that a calloutCard
        // row carries.
        if (row.type)
            writer.add(QStringLiteral("kind"), row.type->rawValue());
        else
            writer.addNull(QStringLiteral("kind"));
        if (row.callout)
            writer.add(QStringLiteral("callout"), row.callout->id());
        else
            writer.addNull(QStringLiteral("callout"));
        break;
    }
    case CheatSheetElement::Kind::example:
        // The lines are plain strings and need quoting, while the preview rows come back from
        // previewRow as JSON already.
        writer.add(QStringLiteral("element"), "example")
            .addRaw(QStringLiteral("lines"), JsonWriter::array(element.example.lines))
            .addRaw(QStringLiteral("preview"), array(element.example.preview, previewRow));
        break;
    }
    return writer.toString();
}

// The title size is asked of the page when writing. A page without sections still has the key,
// with [] as its value.
QString CheatSheetJson::page(const CheatSheetPage &page)
{
    return JsonWriter()
        .add(QStringLiteral("title"), page.title)
        .add(QStringLiteral("titleSize"), page.titleSize())
        .addRaw(QStringLiteral("sections"), array(page.sections, [](const CheatSheetSection &section) {
                    return JsonWriter()
                        .add(QStringLiteral("title"), section.title)
                        .addRaw(QStringLiteral("elements"), array(section.elements, element))
                        .toString();
                }))
        .toString();
}

} // namespace tessaly
