/*
 * Works out what a single item, math result or group title looks like as text, for both copies and
 * exports. An item usually passes from displayText, which applies the find directives, to a form
 * chosen by its kind; media and math skip that step and use the raw content. Functions return none
 * where there is nothing to write or no title, which leaves the fallback to the caller. The
 * results depend on the arguments and on fixed tables of built-in callouts, so no order of calls
 * is needed.
 */
#include "ExportItemText.h"

#include "SectionBuilder.h"
#include "TextStylizer.h"

#include "TessalyCore/LineText.h"
#include "media/MediaExtensions.h"
#include "media/MediaReferences.h"
#include "rendered/TableSplit.h"
#include "storage/CalloutStore.h"

#include <QMap>

#include <array>
#include <charconv>

namespace tessaly {

QString ExportItemText::displayText(const NoteItem &item, const QList<FindDirective> &findDirectives)
{
    if (findDirectives.isEmpty())
        return item.content;
    return FindDirective::applyReplacements(item.content, findDirectives, item.type, int(item.lineNumber),
                                            item.sectionHeading, item.blockName);
}

// Keeps one running count per indent level. Levels 0, 1, 1, 0, 1 give 1, 1, 2, 2, 1: the return to
// level 0 continues its own count and discards that of level 1.
QList<qint64> ExportItemText::displayNumbers(const QList<NoteItem> &items)
{
    QList<qint64> numbers;
    numbers.reserve(items.size());
    QMap<qint64, qint64> counts;
    qint64 previousIndent = 0;
    for (const NoteItem &item : items) {
        const qint64 indent = item.indentLevel;
        // upperBound finds the first level deeper than this one, so the deeper counts go while the
        // item's own level keeps its count.
        if (indent < previousIndent)
            counts.erase(counts.upperBound(indent), counts.end());
        previousIndent = indent;
        // A level not yet in the map is inserted with 0, so its first item gets 1.
        numbers.push_back(++counts[indent]);
    }
    return numbers;
}

QStringList ExportItemText::tableCells(const QString &line) { return SectionBuilder::tableCells(line); }

bool ExportItemText::isTableDataRow(const NoteItem &item)
{
    return !TableSplit::isSeparatorLine(item.content);
}

QStringList ExportItemText::fittedCells(const QString &line, qsizetype count)
{
    return TableSplit::fittedCells(line, count);
}

QString ExportItemText::stockQuoteText(const QString &text, const QuoteTable &quotes)
{
    // The trimmed, upper-case form is the lookup key, so quotes must be stored under upper-case
    // tickers: " aapl" finds "AAPL".
    const QString ticker = LineText::trimmedSpacesAndTabs(text).toString().toUpper();
    const auto quote = quotes.constFind(ticker);
    if (quote == quotes.cend())
        return QLatin1Char('$') + ticker;
    // "%.2f" as C prints it in the C locale, whatever the process's locale.
    std::array<char, 400> buffer;
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // that makes 313 characters, so the buffer cannot run out.
    const auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), quote->price,
                                       std::chars_format::fixed, 2);
    // to_chars writes no terminating null, so the length has to come from the end pointer.
    const QString price = QString::fromLatin1(buffer.data(), printed.ptr - buffer.data());
    const QString separator =
        quote->name ? QStringLiteral(" (") + *quote->name + QStringLiteral(") \u2014 ") : QStringLiteral(" \u2014 ");
    return ticker + separator + QLatin1Char('$') + price;
}

// A plain value keeps the content in front of it, while a conversion is rebuilt from both
// quantities and does not show the content. None on an error lets each caller choose: copies fall
// back to the content, exports add the message.
std::optional<QString> ExportItemText::mathValueText(const MathEvaluator::Result &result, const QString &content)
{
    using Kind = MathEvaluator::Result::Kind;
    switch (result.kind) {
    case Kind::value:
        return content + QStringLiteral(" = ") + MathEvaluator::format(result.value);
    case Kind::converted:
        return MathEvaluator::format(result.value) + QLatin1Char(' ') + result.fromUnit + QStringLiteral(" = ")
            + MathEvaluator::format(result.toValue) + QLatin1Char(' ') + result.toUnit;
    case Kind::error:
        break;
    }
    return std::nullopt;
}

QString ExportItemText::mathBlockLineText(const MathEvaluator::BlockLineResult &result)
{
    using Kind = MathEvaluator::BlockLineResult::Kind;
    switch (result.kind) {
    case Kind::assignment:
        return result.name + QStringLiteral(" = ") + MathEvaluator::format(result.value);
    case Kind::assignmentConverted:
        // Only the converted quantity is shown here, without the amount it came from.
        return result.name + QStringLiteral(" = ") + MathEvaluator::format(result.toValue) + QLatin1Char(' ')
            + result.toUnit;
    case Kind::expression:
        return MathEvaluator::format(result.value);
    case Kind::expressionConverted:
        return MathEvaluator::format(result.toValue) + QLatin1Char(' ') + result.toUnit;
    case Kind::error:
        break;
    }
    // Errors end here and still give a line, so a failing line stays visible in the block's
    // output.
    return result.raw + QStringLiteral(" (") + result.message + QLatin1Char(')');
}

std::optional<QString> ExportItemText::markdownItemLine(const NoteItem &item, qint64 number, MarkdownFlavor flavor,
                                                        bool includeMedia, const QList<FindDirective> &findDirectives,
                                                        bool smartTypography, const QuoteTable &quotes,
                                                        const TypographyLocale &locale)
{
    // Two spaces at the end of a line are a hard break in Markdown; without them consecutive lines
    // would run together into one paragraph.
    const QString lineBreak = QStringLiteral("  ");
    if (!writesItemLine(item.type))
        return std::nullopt;
    // Media and math are settled before the display text is made, so neither find directives nor
    // typography can alter a reference or an expression.
    switch (item.type.kind()) {
    case ItemType::media:
        // Videos are left out for iA Writer even when media is included.
        if (!includeMedia || (flavor.isIAWriter() && videoExtensions().contains(mediaExtension(item.content))))
            return std::nullopt;
        return QStringLiteral("![") + item.content + QStringLiteral("](") + resolveImageSource(item.content)
            + QLatin1Char(')');
    case ItemType::math: {
        const MathEvaluator::Result result = MathEvaluator().evaluate(item.content);
        // The dollar signs mark inline math for iA Writer; an error gets none in any flavour, as
        // its message is not math.
        if (const auto value = mathValueText(result, item.content))
            return flavor.isIAWriter() ? QLatin1Char('$') + *value + QLatin1Char('$') : *value + lineBreak;
        return item.content + QStringLiteral(" (") + result.message + QLatin1Char(')') + lineBreak;
    }
    default:
        break;
    }

    // Replacement comes before typography, so the directives see the text as typed and the
    // replaced text is stylized as well.
    QString text = displayText(item, findDirectives);
    if (smartTypography)
        text = TextStylizer::stylizeText(text, locale);
    if (auto line = markdownListLine(item, text, number))
        return line;
    switch (item.type.kind()) {
    case ItemType::highlight:
        if (flavor.isIAWriter() || flavor.isBear())
            return QStringLiteral("==") + text + QStringLiteral("==");
        return QStringLiteral("> **") + text + QStringLiteral("**");
    case ItemType::question:
        return QStringLiteral("> *") + text + QLatin1Char('*');
    case ItemType::quotation:
    case ItemType::callout:
        return QStringLiteral("> ") + text;
    case ItemType::timer:
    case ItemType::loopingTimer:
        return text + lineBreak;
    case ItemType::stock:
        return stockQuoteText(text, quotes) + lineBreak;
    case ItemType::plainText:
        // An empty plain line counts as no line, not as an empty one.
        if (text.isEmpty())
            return std::nullopt;
        return text;
    // A kind that writesItemLine lets through but that has no form above ends up with no line.
    default:
        return std::nullopt;
    }
}

bool ExportItemText::writesItemLine(ItemType type)
{
    switch (type.kind()) {
    case ItemType::heading:
    case ItemType::completion:
    case ItemType::code:
    case ItemType::table:
    case ItemType::move:
    case ItemType::comment:
    case ItemType::hardBreak:
    case ItemType::find:
        return false;
    // A kind not listed counts as writing a line, so a new one without a line of its own must be
    // added above.
    default:
        return true;
    }
}

std::optional<QString> ExportItemText::markdownListLine(const NoteItem &item, const QString &text, qint64 number)
{
    // Two spaces per level, with a negative level taken as 0: a numbered item at level 2 with
    // number 3 starts with four spaces and "3. ". Tasks do not use the indent.
    const QString indent = QStringLiteral("  ").repeated(qMax<qint64>(0, item.indentLevel));
    switch (item.type.kind()) {
    case ItemType::task:
        return (item.isCompleted ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + text;
    case ItemType::bullet:
        return indent + QStringLiteral("- ") + text;
    case ItemType::numbered:
        return indent + QString::number(number) + QStringLiteral(". ") + text;
    default:
        return std::nullopt;
    }
}

QString ExportItemText::markdownMathLine(const MathEvaluator::BlockLineResult &result, MarkdownFlavor flavor)
{
    const QString text = mathBlockLineText(result);
    // Errors stay outside the math marks so that their message reads as ordinary text.
    if (flavor.isIAWriter() && result.kind != MathEvaluator::BlockLineResult::Kind::error)
        return QStringLiteral("$$") + text + QStringLiteral("$$");
    return text;
}

// Starts from "note" and the given title. A callout takes its kind from its palette colour and
// borrows the definition's name only when no title was given. An unknown id or an unmapped colour
// keeps "note", and without a title the header ends at the bracket.
QString ExportItemText::markdownCalloutHeader(const CategoryGroup &group, const std::optional<QString> &title)
{
    QString kind = QStringLiteral("note");
    std::optional<QString> shownTitle = title;
    switch (group.type.kind()) {
    case ItemType::highlight:
        kind = QStringLiteral("warning");
        break;
    case ItemType::question:
        kind = QStringLiteral("example");
        break;
    case ItemType::quotation:
        kind = QStringLiteral("tip");
        break;
    case ItemType::callout:
        if (group.calloutId) {
            // Only the built-in definitions: an export does not carry the
            // user's own callout styles.
            if (const auto definition = CalloutStore::defaultStore().definition(*group.calloutId)) {
                kind = obsidianCalloutKinds().value(definition->paletteColorId(), kind);
                if (!shownTitle)
                    shownTitle = definition->name();
            }
        }
        break;
    default:
        break;
    }
    QString header = QStringLiteral("> [!") + kind + QLatin1Char(']');
    if (shownTitle)
        header += QLatin1Char(' ') + *shownTitle;
    return header;
}

std::optional<QString> ExportItemText::builtInSummaryTitle(ItemType type)
{
    switch (type.kind()) {
    case ItemType::task: return QStringLiteral("Tasks");
    case ItemType::highlight: return QStringLiteral("Important");
    case ItemType::question: return QStringLiteral("Open Questions");
    case ItemType::quotation: return QStringLiteral("Quotations");
    default: return std::nullopt;
    }
}

QString ExportItemText::exportSummaryTitle(const CategoryGroup &group)
{
    // The built-in titles go first, and the callout case must come before the raw name, which
    // would otherwise be used for callouts too. Unlike the title in a copy, an unknown callout id
    // is not shown.
    if (const auto title = builtInSummaryTitle(group.type))
        return *title;
    if (group.type == ItemType::callout) {
        if (group.calloutId) {
            if (const auto definition = CalloutStore::defaultStore().definition(*group.calloutId))
                return definition->name();
        }
        return QStringLiteral("Callout");
    }
    const QString name = group.type.rawValue().toLower();
    return name.left(1).toUpper() + name.mid(1);
}

const QHash<QString, QString> &ExportItemText::obsidianCalloutKinds()
{
    // Amber and orange share "warning", so a kind does not lead back to a single colour.
    static const QHash<QString, QString> kinds{
        {QStringLiteral("amber"), QStringLiteral("warning")}, {QStringLiteral("blue"), QStringLiteral("info")},
        {QStringLiteral("purple"), QStringLiteral("example")}, {QStringLiteral("teal"), QStringLiteral("tip")},
        {QStringLiteral("red"), QStringLiteral("danger")},     {QStringLiteral("green"), QStringLiteral("success")},
        {QStringLiteral("pink"), QStringLiteral("failure")},   {QStringLiteral("orange"), QStringLiteral("warning")},
    };
    return kinds;
}

QString ExportItemText::mediaExtension(const QString &reference)
{
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and takes the whole
    // reference. Looking for the dot only in the last part keeps folder names out of it:
    // "a.b/Clip.MOV" gives "mov" and "a.b/clip" gives an empty string.
    const QStringView name = QStringView(reference).sliced(reference.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
}

} // namespace tessaly
