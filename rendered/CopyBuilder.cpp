/*
 * Builds a copy by nesting: document text is joined from section texts, section text from group
 * texts, and group text from chunks, with loose items going through itemLine and the larger blocks
 * through their own functions. The format is handed down unchanged, and isMarkdownForm reduces it
 * to a choice between Markdown and bare text. Empty list entries serve as spacers between parts,
 * so the section and group levels trim them from the end before joining. Display texts, outline
 * numbers and stock quotes come from ExportItemText, which keeps them the same as in the exports.
 */
#include "CopyBuilder.h"

#include "ExportItemText.h"

#include "TessalyCore/LineText.h"
#include "TessalyCore/MathEvaluator.h"
#include "media/MediaReferences.h"
#include "storage/CalloutStore.h"

namespace tessaly {

namespace {

const QString codeFence = QStringLiteral("```");
const QString indentUnit = QStringLiteral("  ");

// Rich text counts as Markdown here because copyToPasteboard converts the Markdown form to RTF;
// bare text would leave it no headings or marks to convert.
bool isMarkdownForm(CopyFormat format) { return format != CopyFormat::plainText; }

// Takes the list by value, so trimming leaves the caller's list alone. Only the end is trimmed:
// "a", "", "b", "", "" gives "a", an empty line and "b". An entry may itself hold several lines,
// and it is dropped only when the whole entry is empty.
QString joinedWithoutTrailingEmptyLines(QStringList lines)
{
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// The first letter of each word (words parted by white space) in upper
// case, the rest in lower case.
QString capitalizedWords(const QString &text)
{
    QString out = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (LineText::isWhiteSpace(out[i].unicode())) {
            wordStart = true;
        } else if (wordStart) {
            // Replacing one UTF-16 unit by one keeps the length, so the index stays valid. Only
            // white space starts a new word: "side NOTE" becomes "Side Note", but "side-note"
            // becomes "Side-note".
            out.replace(i, 1, out[i].toUpper());
            wordStart = false;
        }
    }
    return out;
}

// The title of a summary group, or none, in which case groupCopyText writes no title line. A
// callout takes the name of the built-in definition with its id; any other id is itself turned
// into a title, so a user's own callout still gets one.
std::optional<QString> summaryTitle(const CategoryGroup &group)
{
    if (group.type == ItemType::callout) {
        if (!group.calloutId)
            return std::nullopt;
        for (const CalloutDefinition &definition : CalloutDefinition::builtInDefaults()) {
            if (definition.id() == *group.calloutId)
                return definition.name();
        }
        return capitalizedWords(*group.calloutId);
    }
    return ExportItemText::builtInSummaryTitle(group.type);
}

// A block's name line: "## name" ("### name" in a summary group) in the
// Markdown form, the name alone in plain text.
QString nameLine(const QString &name, bool isSummary, CopyFormat format)
{
    if (!isMarkdownForm(format))
        return name;
    return (isSummary ? QStringLiteral("### ") : QStringLiteral("## ")) + name;
}

// The line of a loose or named-block item.
QString itemLine(const NoteItem &item, qint64 number, const QList<FindDirective> &findDirectives,
                 const QuoteTable &quotes, CopyFormat format)
{
    // Media and math use the raw content, so find directives do not change them. The other kinds
    // start from the display text, and only those that reach the end of the function get Markdown
    // marks; timers and stocks read the same in both forms.
    switch (item.type.kind()) {
    case ItemType::media:
        return CopyBuilder::mediaCopyLine(item.content, resolveImageSource(item.content), format);
    // A line that cannot be evaluated is copied as it was written, without the error message that
    // the exports add.
    case ItemType::math:
        return ExportItemText::mathValueText(MathEvaluator().evaluate(item.content), item.content)
            .value_or(item.content);
    case ItemType::timer:
    case ItemType::loopingTimer:
        return ExportItemText::displayText(item, findDirectives);
    case ItemType::stock:
        return ExportItemText::stockQuoteText(ExportItemText::displayText(item, findDirectives), quotes);
    default:
        break;
    }
    const QString text = ExportItemText::displayText(item, findDirectives);
    return isMarkdownForm(format) ? CopyBuilder::markdownCopyLine(item, text, number) : text;
}

// Gathers the loose items of all chunks in chunk order. groupCopyText relies on that order when it
// matches numbers to items.
QList<NoteItem> looseItems(const CategoryGroup &group)
{
    QList<NoteItem> items;
    for (const Chunk &chunk : group.chunks) {
        if (chunk.kind == Chunk::Kind::loose) {
            for (const NoteItem &item : chunk.items)
                items.push_back(item);
        }
    }
    return items;
}

} // namespace

QString CopyBuilder::documentCopyText(const QList<RenderedSection> &sections,
                                      const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                                      CopyFormat format)
{
    QStringList texts;
    for (const RenderedSection &section : sections) {
        // A section without text is left out before joining, so it adds no second gap: "A", "" and
        // "B" give "A", one empty line and "B".
        const QString text = sectionCopyText(section.heading, section.categoryGroups, findDirectives, quotes, format);
        if (!text.isEmpty())
            texts.push_back(text);
    }
    return texts.join(QStringLiteral("\n\n"));
}

QString CopyBuilder::sectionCopyText(const std::optional<QString> &heading, const QList<CategoryGroup> &groups,
                                     const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                                     CopyFormat format)
{
    QStringList lines;
    if (heading) {
        lines.push_back(isMarkdownForm(format) ? QStringLiteral("# ") + *heading : *heading);
        // The empty entry parts the heading from the first group. If no group follows, the final
        // trim removes it and the heading stands alone.
        lines.push_back(QString());
    }
    for (const CategoryGroup &group : groups) {
        const QString text = groupCopyText(group, findDirectives, quotes, format);
        if (!text.isEmpty())
            lines.push_back(text);
        // The spacer depends on the group having items, not on its text, so a group that yields
        // only a title is followed directly by the next one.
        if (group.hasItems())
            lines.push_back(QString());
    }
    return joinedWithoutTrailingEmptyLines(lines);
}

QString CopyBuilder::groupCopyText(const CategoryGroup &group, const QList<FindDirective> &findDirectives,
                                   const QuoteTable &quotes, CopyFormat format)
{
    QStringList lines;
    if (group.isSummary) {
        if (const auto title = summaryTitle(group))
            lines.push_back(isMarkdownForm(format) ? QStringLiteral("## ") + *title : *title);
    }
    // Numbered over all loose items at once, so a block between two loose chunks does not restart
    // the count. With two items before a code block and one after it, all at the same level, the
    // last item gets 3. looseIndex must therefore advance once per loose item and must not be
    // reset per chunk.
    const QList<qint64> numbers = ExportItemText::displayNumbers(looseItems(group));
    qsizetype looseIndex = 0;
    for (const Chunk &chunk : group.chunks) {
        switch (chunk.kind) {
        case Chunk::Kind::loose:
            for (const NoteItem &item : chunk.items)
                lines.push_back(itemLine(item, numbers.value(looseIndex++), findDirectives, quotes, format));
            break;
        case Chunk::Kind::namedBlock: {
            lines.push_back(nameLine(chunk.name().value_or(QString()), group.isSummary, format));
            // Inside a named block the number is the item's position, starting at 1, and indent
            // levels are not looked at: levels 0, 1, 0 give 1, 2, 3, where displayNumbers would
            // give 1, 1, 2.
            qint64 number = 0;
            for (const NoteItem &item : chunk.items) {
                const QString line = itemLine(item, ++number, findDirectives, quotes, format);
                // This indent comes on top of the one markdownListLine adds, so a bullet at level
                // 1 starts after four spaces.
                lines.push_back(isMarkdownForm(format) ? indentUnit + line : line);
            }
            break;
        }
        case Chunk::Kind::codeBlock:
            // The block comes back as one string with inner line feeds and takes a single entry,
            // so the trim at the end of this function does not look inside it.
            lines.push_back(codeBlockCopyText(chunk.items.toList(), chunk.language(), chunk.name(), group.isSummary,
                                              findDirectives, format));
            break;
        case Chunk::Kind::tableBlock:
            lines.push_back(tableBlockCopyText(chunk.items.toList(), chunk.columns(), chunk.name(), group.isSummary,
                                               findDirectives, format));
            break;
        case Chunk::Kind::mathBlock:
            lines.push_back(mathBlockCopyText(chunk.items.toList(), chunk.name(), format));
            break;
        case Chunk::Kind::calloutBlock:
            // The raw contents: find directives do not reach callout blocks.
            if (chunk.name())
                lines.push_back(nameLine(*chunk.name(), group.isSummary, format));
            for (const NoteItem &item : chunk.items)
                lines.push_back(isMarkdownForm(format) ? QStringLiteral("> ") + item.content : item.content);
            break;
        case Chunk::Kind::stockBlock:
            if (chunk.name())
                lines.push_back(nameLine(*chunk.name(), group.isSummary, format));
            // The ticker is read from the raw content, whereas a loose stock item has the find
            // directives applied first.
            for (const NoteItem &item : chunk.items)
                lines.push_back(ExportItemText::stockQuoteText(item.content, quotes));
            break;
        }
    }
    return joinedWithoutTrailingEmptyLines(lines);
}

QString CopyBuilder::codeBlockCopyText(const QList<NoteItem> &items, const std::optional<QString> &language,
                                       const std::optional<QString> &name, bool isSummary,
                                       const QList<FindDirective> &findDirectives, CopyFormat format)
{
    QStringList body;
    for (const NoteItem &item : items)
        body.push_back(ExportItemText::displayText(item, findDirectives));
    // Plain text has no fences and so drops the language; the name, if there is one, becomes the
    // first line.
    if (!isMarkdownForm(format))
        return name ? *name + QLatin1Char('\n') + body.join(QLatin1Char('\n')) : body.join(QLatin1Char('\n'));
    QStringList lines;
    if (name)
        lines.push_back(nameLine(*name, isSummary, format));
    // The language must follow the fence directly, since Markdown reads the rest of that line as
    // the info string. Without a language the fence stands bare.
    lines.push_back(codeFence + language.value_or(QString()));
    lines.append(body);
    lines.push_back(codeFence);
    return lines.join(QLatin1Char('\n'));
}

QString CopyBuilder::tableBlockCopyText(const QList<NoteItem> &items, const QStringList &columns,
                                        const std::optional<QString> &name, bool isSummary,
                                        const QList<FindDirective> &findDirectives, CopyFormat format)
{
    const bool markdown = isMarkdownForm(format);
    // Formats the header, the rule and the data rows alike: cells "a" and "b" give "| a | b |" in
    // Markdown, or "a" and "b" parted by a tab in plain text, which spreadsheets split into cells.
    const auto row = [markdown](const QStringList &cells) {
        return markdown ? QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |")
                        : cells.join(QLatin1Char('\t'));
    };
    QStringList lines;
    if (name)
        lines.push_back(nameLine(*name, isSummary, format));
    lines.push_back(row(columns));
    // Markdown recognises a table only by the rule row under its header. It is made from the
    // column count, so two columns give "| --- | --- |".
    if (markdown)
        lines.push_back(row(QStringList(columns.size(), QStringLiteral("---"))));
    // Starts at 1 because the header line has already been written from the columns. With no items
    // or a single one, no data rows follow.
    for (qsizetype i = 1; i < items.size(); ++i) {
        // Rule rows from the note are dropped, since the Markdown form has written its own and
        // plain text needs none. The test reads the raw content, but the cells are split after the
        // find directives have run. Fitting gives each row the header's width: with three columns,
        // a row of two cells gains an empty third.
        if (ExportItemText::isTableDataRow(items[i]))
            lines.push_back(row(ExportItemText::fittedCells(ExportItemText::displayText(items[i], findDirectives),
                                                            columns.size())));
    }
    return lines.join(QLatin1Char('\n'));
}

QString CopyBuilder::mathBlockCopyText(const QList<NoteItem> &items, const std::optional<QString> &name,
                                       CopyFormat format)
{
    QStringList lines;
    if (name)
        lines.push_back(isMarkdownForm(format) ? QStringLiteral("## ") + *name : *name);
    // The evaluator is given the contents of the whole block in one call, not line by line, and
    // they are the raw contents, without find directives.
    QStringList contents;
    for (const NoteItem &item : items)
        contents.push_back(item.content);
    for (const auto &result : MathEvaluator().evaluateBlock(contents))
        lines.push_back(ExportItemText::mathBlockLineText(result));
    return lines.join(QLatin1Char('\n'));
}

QString CopyBuilder::markdownCopyLine(const NoteItem &item, const QString &text, qint64 number)
{
    // The list forms come first and are shared with the exports. The quote forms below belong to
    // copies alone: a question is not set in italics as in markdownItemLine, and a quotation gets
    // quotation marks.
    if (auto line = ExportItemText::markdownListLine(item, text, number))
        return *line;
    switch (item.type.kind()) {
    case ItemType::highlight:
        return QStringLiteral("> **") + text + QStringLiteral("**");
    case ItemType::question:
    case ItemType::callout:
        return QStringLiteral("> ") + text;
    case ItemType::quotation:
        return QStringLiteral("> \"") + text + QLatin1Char('"');
    default:
        return text;
    }
}

QString CopyBuilder::mediaCopyLine(const QString &content, const QString &source, CopyFormat format)
{
    if (!isMarkdownForm(format))
        return source;
    return QStringLiteral("![") + content + QStringLiteral("](") + source + QLatin1Char(')');
}

} // namespace tessaly
