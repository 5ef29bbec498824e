/*
 * Turns processed items into preview rows in one pass, working out numbering, spacing, symbols and
 * colours for one colour scheme. Each item is either skipped or becomes one row whose shared
 * fields are filled first and then adjusted by its type. Two values carry over from item to item:
 * the type of the last row made, which sets the spacing, and the number of the last numbered row.
 * Math rows also go through the evaluator and the number formatter.
 */
#include "PreviewRowModel.h"

#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include "TessalyCore/MathEvaluator.h"
#include "TessalyCore/ProcessedItem.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tessaly {

namespace {

// The test is for an exactly empty string; an empty heading, task or list item still makes a row.
bool makesNoRowWhenEmpty(ItemType type)
{
    return type == ItemType::stock || type == ItemType::find || type == ItemType::callout
        || type == ItemType::plainText;
}

int spacingAbove(bool firstRow, ItemType type, std::optional<ItemType> previous)
{
    if (firstRow)
        return 0;
    if (type == ItemType::heading)
        return 16;
    // Rows of the same type sit closer together: task after task gives 4, task after bullet 8.
    // Headings have already returned 16, even when one follows another.
    return previous == type ? 4 : 8;
}

// Reads row.primaryText, so the caller must fill in the shared colours first. The background is
// the accent colour with a low alpha, which lets the page show through.
void makeCallout(PreviewRow &row, const CalloutDefinition &definition, bool isDark)
{
    const QColor base = PreviewStyle::calloutBase(definition.paletteColorId(), isDark);
    row.kind = PreviewRow::Kind::callout;
    row.callout = definition;
    row.symbolName = definition.icon();
    row.textColor = row.primaryText;
    row.accentColor = base;
    QColor background = base;
    background.setAlphaF(isDark ? 0.08f : 0.1f);
    row.backgroundColor = background;
}

} // namespace

QString PreviewRowModel::bulletGlyph(int indentLevel)
{
    switch (indentLevel) {
    case 0:
        return QStringLiteral("\u2022");
    case 1:
        return QStringLiteral("\u25E6");
    case 2:
        return QStringLiteral("\u25AA");
    default:
        return QStringLiteral("\u25AB");
    }
}

QString PreviewRowModel::numberText(double value)
{
    // Whole values here have at most 15 digits and a sign, and the general form is shorter still,
    // so the buffer cannot overflow and the error code needs no check.
    char buffer[64];
    // Examples: 42.0 gives "42", 0.1234567 gives "0.123457", and 1e15 is past the limit and gives
    // "1e+15".
    const bool whole = std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e15;
    // to_chars with a format and a precision writes what printf writes in the
    // C locale, whatever the user's locale is.
    const auto result = whole
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QList<PreviewRow::TextRun> PreviewRowModel::mathRuns(const QString &content, bool isDark)
{
    const QColor secondary = TextStyles::secondaryText(isDark);
    const QColor primary = TextStyles::primaryText(isDark);
    const MathEvaluator::Result result = MathEvaluator().evaluate(content);
    switch (result.kind) {
    case MathEvaluator::Result::Kind::value:
        return {{content + QLatin1String(" = "), secondary, false},
                {numberText(result.value), primary, true}};
    // The left side is rebuilt from the evaluated value and unit, not from the typed text, so the
    // row has the form "5 km = 3.10686 mi".
    case MathEvaluator::Result::Kind::converted:
        return {{numberText(result.value) + QLatin1Char(' ') + result.fromUnit + QLatin1String(" = "),
                 secondary, false},
                {numberText(result.toValue) + QLatin1Char(' ') + result.toUnit, primary, true}};
    case MathEvaluator::Result::Kind::error:
        break;
    }
    // A line that cannot be evaluated is shown as typed, without an equals sign or a result.
    return {{content, secondary, false}};
}

QList<PreviewRow> PreviewRowModel::rows(const QList<ProcessedItem> &items, bool isDark)
{
    QList<PreviewRow> rows;
    std::optional<ItemType> previous;
    int counter = 0;
    for (const ProcessedItem &item : items) {
        // These items leave both carried values alone, so a numbered list goes on counting across
        // a comment: 1, comment, 2.
        if (item.isBlockDelimiter || item.type == ItemType::move || item.type == ItemType::comment)
            continue;
        // An empty line restarts numbering but does not change the previous type. Two numbered
        // items around an empty plain line are therefore both "1." and are still spaced 4 apart.
        if (makesNoRowWhenEmpty(item.type) && item.content.isEmpty()) {
            counter = 0;
            continue;
        }
        PreviewRow row;
        row.itemType = item.type;
        row.content = item.content;
        // Tests the rows made so far, not the item index, so skipped items at the top do not give
        // the first visible row a gap.
        row.spacingAbove = spacingAbove(rows.isEmpty(), item.type, previous);
        row.primaryText = TextStyles::primaryText(isDark);
        row.secondaryText = TextStyles::secondaryText(isDark);
        row.codeBlockBg = PreviewStyle::codeBackground(isDark);
        row.textColor = row.primaryText;

        switch (item.type.kind()) {
        case ItemType::heading:
            row.kind = PreviewRow::Kind::heading;
            row.accentColor = TextStyles::dividerColor(isDark);
            break;
        case ItemType::task:
        case ItemType::completion:
            row.kind = PreviewRow::Kind::task;
            row.isCompleted = item.type == ItemType::completion;
            row.symbolName = row.isCompleted ? QStringLiteral("checkmark.circle.fill")
                                             : QStringLiteral("circle");
            row.accentColor = row.isCompleted ? TextStyles::systemGreen(isDark) : row.secondaryText;
            row.textColor = row.isCompleted ? row.secondaryText : row.primaryText;
            break;
        case ItemType::highlight:
            makeCallout(row, CalloutDefinition::highlight(), isDark);
            break;
        case ItemType::question:
            makeCallout(row, CalloutDefinition::question(), isDark);
            break;
        case ItemType::quotation:
            makeCallout(row, CalloutDefinition::quotation(), isDark);
            break;
        case ItemType::bullet:
            row.kind = PreviewRow::Kind::bullet;
            row.indentLevel = item.indentLevel;
            row.glyph = bulletGlyph(item.indentLevel);
            row.accentColor = row.secondaryText;
            break;
        case ItemType::numbered:
            row.kind = PreviewRow::Kind::numbered;
            row.indentLevel = item.indentLevel;
            row.number = counter + 1;
            row.glyph = QString::number(row.number) + QLatin1Char('.');
            row.accentColor = row.secondaryText;
            break;
        case ItemType::code:
        case ItemType::table:
            row.kind = PreviewRow::Kind::code;
            row.backgroundColor = row.codeBlockBg;
            break;
        case ItemType::media:
            row.kind = PreviewRow::Kind::imagePlaceholder;
            row.symbolName = QStringLiteral("photo");
            row.accentColor = TextStyles::systemGreen(isDark);
            row.textColor = TextStyles::hierarchicalSecondary(isDark);
            break;
        case ItemType::math:
            row.kind = PreviewRow::Kind::math;
            row.mathRuns = mathRuns(item.content, isDark);
            break;
        case ItemType::timer:
        case ItemType::loopingTimer:
            row.kind = PreviewRow::Kind::timer;
            row.symbolName = QStringLiteral("timer");
            row.accentColor = TextStyles::systemPink(isDark);
            row.textColor = row.accentColor;
            break;
        case ItemType::hardBreak:
            row.kind = PreviewRow::Kind::divider;
            row.accentColor = TextStyles::dividerColor(isDark);
            break;
        default: // stock, find, callout and plain text read as quiet text
            row.kind = PreviewRow::Kind::plainText;
            row.textColor = row.secondaryText;
            break;
        }
        rows.push_back(row);
        // Updated only when a row was made. Any row that is not numbered sets the counter to 0, so
        // the next numbered item starts at 1 again.
        previous = item.type;
        counter = item.type == ItemType::numbered ? row.number : 0;
    }
    return rows;
}

} // namespace tessaly
