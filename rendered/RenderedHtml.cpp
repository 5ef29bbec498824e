/*
 * Turns sections into a flat list of HTML lines that document joins at the end. It walks sections,
 * groups and chunks in order, opens and closes the group's list tag, and leaves each chunk to
 * writeChunk. Loose and named chunks go item by item through htmlItemElement, which may give no
 * element; code, table, math, callout and stock blocks are written whole. Texts are escaped at the
 * point where they are put between tags, so a helper that only adds tags expects finished HTML.
 */
#include "RenderedHtml.h"

#include "ExportItemText.h"
#include "TextStylizer.h"

#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/MathEvaluator.h"
#include "media/MediaReferences.h"

namespace tessaly {

namespace {

const QString errorSpanStart = QStringLiteral(" <span style=\"color:red\">(");
const QString errorSpanEnd = QStringLiteral(")</span>");

// Puts its argument in as it is: callers escape the text first, and can so add tags of their own,
// such as the error span.
QString paragraph(const QString &html) { return QStringLiteral("<p>") + html + QStringLiteral("</p>"); }

// The list a group of this kind is written in: "ul", "ol" or none.
QString listTag(ItemType type)
{
    if (type == ItemType::task || type == ItemType::bullet)
        return QStringLiteral("ul");
    if (type == ItemType::numbered)
        return QStringLiteral("ol");
    return QString();
}

// The item's display text as HTML, by the settings.
QString textHTML(const QString &text, const RenderedHtml::Options &options)
{
    // stylizedHTML escapes or formats by itself, so the text must go in raw; escaping it here as
    // well would make entities show as text.
    if (options.smartTypography)
        return RenderedHtml::stylizedHTML(text, options.inlineFormattingDisabled, options.locale);
    return options.inlineFormattingDisabled ? htmlEscaped(text) : InlineFormatter::toHTML(text);
}

void writeChunk(QStringList &lines, const CategoryGroup &group, const Chunk &chunk,
                const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                const RenderedHtml::Options &options)
{
    if (chunk.kind != Chunk::Kind::loose && chunk.name()) {
        // A summary group already has its title as h2, so the names of blocks inside it go one
        // level down.
        const QString level = group.isSummary ? QStringLiteral("h3") : QStringLiteral("h2");
        lines.push_back(QLatin1Char('<') + level + QLatin1Char('>') + htmlEscaped(*chunk.name()) + QStringLiteral("</")
                        + level + QLatin1Char('>'));
    }
    switch (chunk.kind) {
    case Chunk::Kind::loose:
        // The list tags around loose items are the ones document writes for the group. An item
        // without an element leaves no line.
        for (const NoteItem &item : chunk.items) {
            if (const auto element = RenderedHtml::htmlItemElement(item, findDirectives, quotes, options))
                lines.push_back(*element);
        }
        break;
    case Chunk::Kind::namedBlock: {
        const QString tag = listTag(group.type);
        if (!tag.isEmpty())
            lines.push_back(QLatin1Char('<') + tag + QLatin1Char('>'));
        for (const NoteItem &item : chunk.items) {
            if (const auto element = RenderedHtml::htmlItemElement(item, findDirectives, quotes, options))
                lines.push_back(*element);
        }
        if (!tag.isEmpty())
            lines.push_back(QStringLiteral("</") + tag + QLatin1Char('>'));
        break;
    }
    case Chunk::Kind::codeBlock: {
        // Line feeds are kept inside pre, so the items need no tags of their own: three items
        // become one element with two line feeds in its text.
        QStringList code;
        for (const NoteItem &item : chunk.items)
            code.push_back(ExportItemText::displayText(item, findDirectives));
        QString line = QStringLiteral("<pre><code");
        if (chunk.language())
            line += QStringLiteral(" class=\"language-") + htmlEscaped(*chunk.language()) + QLatin1Char('"');
        line += QLatin1Char('>') + htmlEscaped(code.join(QLatin1Char('\n'))) + QStringLiteral("</code></pre>");
        lines.push_back(line);
        break;
    }
    case Chunk::Kind::tableBlock: {
        lines.push_back(QStringLiteral("<table>"));
        QString head = QStringLiteral("<thead><tr>");
        for (const QString &column : chunk.columns())
            head += QStringLiteral("<th>") + htmlEscaped(column) + QStringLiteral("</th>");
        lines.push_back(head + QStringLiteral("</tr></thead>"));
        lines.push_back(QStringLiteral("<tbody>"));
        // Starts at 1 because the first item is never a body row; the head is written from
        // chunk.columns() instead. fittedCells gets the column count, so that each row is laid out
        // against that head. A chunk with one item or none leaves the table body empty.
        for (qsizetype i = 1; i < chunk.items.size(); ++i) {
            if (!ExportItemText::isTableDataRow(chunk.items[i]))
                continue;
            QString row = QStringLiteral("<tr>");
            for (const QString &cell : ExportItemText::fittedCells(
                     ExportItemText::displayText(chunk.items[i], findDirectives), chunk.columns().size()))
                row += QStringLiteral("<td>") + htmlEscaped(cell) + QStringLiteral("</td>");
            lines.push_back(row + QStringLiteral("</tr>"));
        }
        lines.push_back(QStringLiteral("</tbody></table>"));
        break;
    }
    case Chunk::Kind::mathBlock: {
        // All contents go to the evaluator in one call and as stored, without the find directives
        // that code and callout lines get.
        QStringList contents;
        for (const NoteItem &item : chunk.items)
            contents.push_back(item.content);
        for (const auto &result : MathEvaluator().evaluateBlock(contents)) {
            // A failed line still shows its own text, with the message in red behind it, as a
            // single math item does.
            if (result.kind == MathEvaluator::BlockLineResult::Kind::error)
                lines.push_back(paragraph(htmlEscaped(result.raw) + errorSpanStart + htmlEscaped(result.message)
                                          + errorSpanEnd));
            else
                lines.push_back(paragraph(htmlEscaped(ExportItemText::mathBlockLineText(result))));
        }
        break;
    }
    case Chunk::Kind::calloutBlock:
        lines.push_back(QStringLiteral("<blockquote>"));
        // Block lines are escaped only; inline formatting and smart typography are for single
        // items.
        for (const NoteItem &item : chunk.items)
            lines.push_back(paragraph(htmlEscaped(ExportItemText::displayText(item, findDirectives))));
        lines.push_back(QStringLiteral("</blockquote>"));
        break;
    case Chunk::Kind::stockBlock:
        for (const NoteItem &item : chunk.items)
            lines.push_back(paragraph(htmlEscaped(ExportItemText::stockQuoteText(item.content, quotes))));
        break;
    }
}

} // namespace

QString RenderedHtml::document(const QList<RenderedSection> &sections, const QList<FindDirective> &findDirectives,
                               const QuoteTable &quotes, const Options &options)
{
    QStringList lines;
    for (const RenderedSection &section : sections) {
        if (section.heading)
            lines.push_back(QStringLiteral("<h1>") + htmlEscaped(*section.heading) + QStringLiteral("</h1>"));
        for (const CategoryGroup &group : section.categoryGroups) {
            if (group.isSummary)
                lines.push_back(QStringLiteral("<h2>") + htmlEscaped(ExportItemText::exportSummaryTitle(group)) + QStringLiteral("</h2>"));
            const QString tag = listTag(group.type);
            if (!tag.isEmpty())
                lines.push_back(QLatin1Char('<') + tag + QLatin1Char('>'));
            for (const Chunk &chunk : group.chunks)
                writeChunk(lines, group, chunk, findDirectives, quotes, options);
            if (!tag.isEmpty())
                lines.push_back(QStringLiteral("</") + tag + QLatin1Char('>'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> RenderedHtml::htmlItemElement(const NoteItem &item, const QList<FindDirective> &findDirectives,
                                                     const QuoteTable &quotes, const Options &options)
{
    if (!ExportItemText::writesItemLine(item.type))
        return std::nullopt;
    // Media and math are settled from the stored content before displayText runs, so find
    // directives change neither an image source nor a formula.
    switch (item.type.kind()) {
    case ItemType::media:
        return QStringLiteral("<img src=\"") + htmlEscaped(resolveImageSource(item.content)) + QStringLiteral("\" alt=\"")
            + htmlEscaped(item.content) + QStringLiteral("\" />");
    case ItemType::math: {
        const MathEvaluator::Result result = MathEvaluator().evaluate(item.content);
        // No value text means there is nothing to show as a result, so the formula itself is
        // written with the evaluator's message.
        if (const auto value = ExportItemText::mathValueText(result, item.content))
            return paragraph(htmlEscaped(*value));
        return paragraph(htmlEscaped(item.content) + errorSpanStart + htmlEscaped(result.message) + errorSpanEnd);
    }
    default:
        break;
    }

    const QString text = ExportItemText::displayText(item, findDirectives);
    switch (item.type.kind()) {
    case ItemType::task:
        // The box is a numeric entity and stays outside textHTML, because escaping would turn its
        // ampersand into visible text.
        return QStringLiteral("<li>") + (item.isCompleted ? QStringLiteral("&#9745; ") : QStringLiteral("&#9744; "))
            + textHTML(text, options) + QStringLiteral("</li>");
    case ItemType::highlight:
        return QStringLiteral("<blockquote><strong>") + textHTML(text, options)
            + QStringLiteral("</strong></blockquote>");
    case ItemType::question:
        return QStringLiteral("<blockquote><em>") + textHTML(text, options) + QStringLiteral("</em></blockquote>");
    case ItemType::quotation:
    case ItemType::callout:
        return QStringLiteral("<blockquote>") + textHTML(text, options) + QStringLiteral("</blockquote>");
    case ItemType::bullet:
    case ItemType::numbered:
        return QStringLiteral("<li>") + textHTML(text, options) + QStringLiteral("</li>");
    case ItemType::timer:
    case ItemType::loopingTimer:
        // Timers are escaped only, whatever the options say about formatting and typography.
        return paragraph(htmlEscaped(text));
    case ItemType::stock:
        return paragraph(htmlEscaped(ExportItemText::stockQuoteText(text, quotes)));
    case ItemType::plainText:
        // Tests the display text, so a content that the find directives leave empty is dropped
        // too.
        if (text.isEmpty())
            return std::nullopt;
        return paragraph(textHTML(text, options));
    // A kind that passes writesItemLine but has no case here gets no element.
    default:
        return std::nullopt;
    }
}

QString RenderedHtml::stylizedHTML(const QString &text, bool inlineFormattingDisabled, const TypographyLocale &locale)
{
    // The order matters. Stylizing has to see plain text, as escaping first would give it entities
    // to work on. The annotations go in last, so that their markup is not escaped, and they are
    // placed by the stylized text, not by the original one.
    const StylizationResult stylized = TextStylizer::stylize(text, locale);
    const QString html =
        inlineFormattingDisabled ? htmlEscaped(stylized.text) : InlineFormatter::toHTML(stylized.text);
    return TextStylizer::annotationsHTML(html, stylized.text, stylized.annotations);
}

} // namespace tessaly
