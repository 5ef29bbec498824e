/*
 * Collects Markdown lines in one list, which document creates and a fresh GroupWriter for each
 * category group appends to. The writer numbers the group's loose items, then writes its chunks in
 * order, each in the form its kind and the flavour ask for. Callout state lives in the writer and
 * so starts anew with each group. Code, table, math and stock blocks gather plain lines first;
 * writeBlockTitle then writes the title and tells writeQuoted whether to prefix them, so the title
 * call has to come first.
 */
#include "RenderedMarkdown.h"

#include "ExportItemText.h"

#include "TessalyCore/MathEvaluator.h"

namespace tessaly {

namespace {

const QString fence = QStringLiteral("```");
// Two spaces at the end of a line are Markdown's hard line break; without them neighbouring lines
// would flow into one paragraph.
const QString lineBreak = QStringLiteral("  ");
const QString quotePrefix = QStringLiteral("> ");

bool isCalloutKind(ItemType type)
{
    return type == ItemType::highlight || type == ItemType::question || type == ItemType::quotation
        || type == ItemType::callout;
}

// Writes one category group.
class GroupWriter {
public:
    // The arguments are kept by reference, so the writer must not outlive them; document uses it
    // as a temporary.
    GroupWriter(QStringList &lines, const CategoryGroup &group, const QList<FindDirective> &findDirectives,
                const QuoteTable &quotes, const RenderedMarkdown::Options &options)
        : m_lines(lines)
        , m_group(group)
        , m_directives(findDirectives)
        , m_quotes(quotes)
        , m_options(options)
        , m_obsidian(options.flavor.isObsidian())
        , m_calloutKind(isCalloutKind(group.type))
    {
    }

    void write()
    {
        if (m_group.isSummary && !(m_obsidian && m_calloutKind))
            m_lines.push_back(QStringLiteral("## ") + ExportItemText::exportSummaryTitle(m_group));
        // Loose items are numbered over the whole group, not chunk by chunk. With loose chunks of
        // two and three items around a named block, the second chunk starts at index 2 of
        // m_looseNumbers, so the block in between does not restart the numbering.
        QList<NoteItem> loose;
        for (const Chunk &chunk : m_group.chunks) {
            if (chunk.kind == Chunk::Kind::loose) {
                for (const NoteItem &item : chunk.items)
                    loose.push_back(item);
            }
        }
        m_looseNumbers = ExportItemText::displayNumbers(loose);
        for (const Chunk &chunk : m_group.chunks) {
            writeChunk(chunk);
            // A block in between ends the callout, so loose items after it need a header of their
            // own.
            if (chunk.kind != Chunk::Kind::loose)
                m_calloutOpen = false;
        }
        if (m_group.hasItems())
            m_lines.push_back(QString());
    }

private:
    void writeCalloutHeader(const QString &header)
    {
        // Without the empty line, two callouts in a row would run together as one quote block.
        if (m_calloutEmitted)
            m_lines.push_back(QString());
        m_lines.push_back(header);
        m_calloutEmitted = true;
    }

    // The group's own header for a callout-kind group, `otherKind` + name
    // for any other group.
    QString blockHeader(const QString &name, const QString &otherKind) const
    {
        return m_calloutKind ? ExportItemText::markdownCalloutHeader(m_group, name)
                             : QStringLiteral("> [!") + otherKind + QStringLiteral("] ") + name;
    }

    std::optional<QString> itemLine(const NoteItem &item, qint64 number) const
    {
        return ExportItemText::markdownItemLine(item, number, m_options.flavor, m_options.includeMedia, m_directives,
                                                m_options.smartTypography, m_quotes, m_options.locale);
    }

    // The title of a named code, table, math or stock block, and whether its
    // lines go inside a callout: in Obsidian the block becomes a callout
    // under `obsidianHeader`; elsewhere its name is written in bold, then an
    // empty line (code, tables) or a line break. An unnamed block has no
    // title and is never a callout.
    bool writeBlockTitle(const Chunk &chunk, const QString &obsidianHeader, bool emptyLineAfter)
    {
        if (!chunk.name())
            return false;
        if (m_obsidian) {
            writeCalloutHeader(obsidianHeader);
            return true;
        }
        const QString title = QStringLiteral("**") + *chunk.name() + QStringLiteral("**");
        if (emptyLineAfter) {
            m_lines.push_back(title);
            m_lines.push_back(QString());
        } else {
            m_lines.push_back(title + lineBreak);
        }
        return false;
    }

    // Lines of a block that the Obsidian form puts inside a callout.
    void writeQuoted(const QStringList &lines, bool quoted)
    {
        for (const QString &line : lines)
            m_lines.push_back(quoted ? quotePrefix + line : line);
    }

    // Every line but the last gets a Markdown line break.
    static QStringList withLineBreaks(QStringList lines)
    {
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            lines[i] += lineBreak;
        return lines;
    }

    void writeChunk(const Chunk &chunk)
    {
        const bool named = chunk.name().has_value();
        const QString name = chunk.name().value_or(QString());
        switch (chunk.kind) {
        case Chunk::Kind::loose:
            for (const NoteItem &item : chunk.items) {
                // The index also moves on for an item that gives no line, so the items after it
                // keep their own numbers.
                const auto line = itemLine(item, m_looseNumbers.value(m_looseIndex++));
                if (!line)
                    continue;
                // The header waits for the first line that is really written, so a group whose
                // items all give none leaves no bare header.
                if (m_obsidian && m_calloutKind && !m_calloutOpen) {
                    writeCalloutHeader(ExportItemText::markdownCalloutHeader(m_group, std::nullopt));
                    m_calloutOpen = true;
                }
                m_lines.push_back(*line);
            }
            break;
        case Chunk::Kind::namedBlock: {
            if (m_obsidian)
                writeCalloutHeader(blockHeader(name, QStringLiteral("note")));
            else
                m_lines.push_back(QStringLiteral("**") + name + QStringLiteral("**") + lineBreak);
            // A named block numbers its items on its own and leaves m_looseIndex alone. numbers[i]
            // relies on displayNumbers giving one number per item.
            const QList<qint64> numbers = ExportItemText::displayNumbers(chunk.items.toList());
            for (qsizetype i = 0; i < chunk.items.size(); ++i) {
                // Only the other kinds get the prefix here; lines of a callout kind are written as
                // itemLine gives them.
                if (const auto line = itemLine(chunk.items[i], numbers[i]))
                    m_lines.push_back(m_obsidian && !m_calloutKind ? quotePrefix + *line : *line);
            }
            break;
        }
        case Chunk::Kind::codeBlock: {
            // The fences are among the lines, so inside a callout they get the quote prefix too
            // and the code block stays within it.
            QStringList lines{fence + chunk.language().value_or(QString())};
            for (const NoteItem &item : chunk.items)
                lines.push_back(ExportItemText::displayText(item, m_directives));
            lines.push_back(fence);
            // As an argument, writeBlockTitle runs before the body of writeQuoted, which puts the
            // title above the lines.
            writeQuoted(lines, writeBlockTitle(chunk, blockHeader(name, QStringLiteral("example")), true));
            break;
        }
        case Chunk::Kind::tableBlock: {
            const auto row = [](const QStringList &cells) {
                return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
            };
            // The row of dashes under the head is what makes Markdown read the lines as a table:
            // columns a and b give "| a | b |" and "| --- | --- |".
            QStringList lines{row(chunk.columns()), row(QStringList(chunk.columns().size(), QStringLiteral("---")))};
            for (qsizetype i = 1; i < chunk.items.size(); ++i) {
                if (ExportItemText::isTableDataRow(chunk.items[i]))
                    lines.push_back(row(ExportItemText::fittedCells(
                        ExportItemText::displayText(chunk.items[i], m_directives), chunk.columns().size())));
            }
            writeQuoted(lines, writeBlockTitle(chunk, blockHeader(name, QStringLiteral("note")), true));
            break;
        }
        case Chunk::Kind::mathBlock: {
            QStringList contents;
            for (const NoteItem &item : chunk.items)
                contents.push_back(item.content);
            QStringList lines;
            for (const auto &result : MathEvaluator().evaluateBlock(contents))
                lines.push_back(ExportItemText::markdownMathLine(result, m_options.flavor));
            const bool quoted = writeBlockTitle(chunk, blockHeader(name, QStringLiteral("abstract")), false);
            writeQuoted(withLineBreaks(lines), quoted);
            break;
        }
        case Chunk::Kind::calloutBlock:
            // The flavours differ only in the header: outside Obsidian the name becomes a heading,
            // one level lower when the group has a "## " title above it. The lines below are
            // quoted in both.
            if (m_obsidian)
                writeCalloutHeader(ExportItemText::markdownCalloutHeader(m_group, chunk.name()));
            else if (named)
                m_lines.push_back((m_group.isSummary ? QStringLiteral("### ") : QStringLiteral("## ")) + name);
            for (const NoteItem &item : chunk.items)
                m_lines.push_back(quotePrefix + ExportItemText::displayText(item, m_directives));
            break;
        case Chunk::Kind::stockBlock: {
            QStringList lines;
            for (const NoteItem &item : chunk.items)
                lines.push_back(ExportItemText::stockQuoteText(item.content, m_quotes));
            // The header is fixed here, so a stock block does not take the group's own header even
            // in a callout-kind group.
            const bool quoted = writeBlockTitle(chunk, QStringLiteral("> [!info] ") + name, false);
            writeQuoted(withLineBreaks(lines), quoted);
            break;
        }
        }
    }

    QStringList &m_lines;
    const CategoryGroup &m_group;
    const QList<FindDirective> &m_directives;
    const QuoteTable &m_quotes;
    const RenderedMarkdown::Options &m_options;
    const bool m_obsidian;
    const bool m_calloutKind;
    bool m_calloutEmitted = false;
    // True while further loose lines may join the callout; m_calloutEmitted, once set, stays so
    // for the rest of the group.
    bool m_calloutOpen = false;
    QList<qint64> m_looseNumbers;
    qsizetype m_looseIndex = 0;
};

} // namespace

QString RenderedMarkdown::document(const QList<RenderedSection> &sections, const QList<FindDirective> &findDirectives,
                                   const QuoteTable &quotes, const Options &options)
{
    QStringList lines;
    for (const RenderedSection &section : sections) {
        if (section.heading) {
            // A group with items has already left an empty line, so one is added only where it is
            // lacking.
            if (!lines.isEmpty() && !lines.back().isEmpty())
                lines.push_back(QString());
            lines.push_back(QStringLiteral("# ") + *section.heading);
            lines.push_back(QString());
        }
        for (const CategoryGroup &group : section.categoryGroups)
            GroupWriter(lines, group, findDirectives, quotes, options).write();
    }
    // Headings and groups end with an empty line, which the last one must not leave behind.
    // Without any content the result is an empty string.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessaly
