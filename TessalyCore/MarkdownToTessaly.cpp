/*
 * Converts Markdown line by line, writing each construct with the prefixes of the given mapping.
 * The text is cut into views at line feeds and an index walks over them; outside a fenced block
 * each line is offered to a chain of recognisers, and the first that accepts it writes the output
 * and moves the index past all it used. Inside a fence, lines are only collected until the fence
 * closes or the text ends. Lines that nobody claims are copied as they are, blank ones as empty
 * lines.
 */
#include "MarkdownToTessaly.h"

#include "LineText.h"

#include "ItemType.h"
#include "PrefixMapping.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <array>

namespace tessaly {

// Looks each prefix up once per conversion, so the mapping is not asked again for every line.
struct MarkdownToTessaly::Prefixes {
    QString heading, task, completion, highlight, question, quotation, bullet, numbered, code,
        image, table, hardBreak;

    explicit Prefixes(const PrefixMapping &mapping)
        : heading(mapping.prefix(ItemType::heading)),
          task(mapping.prefix(ItemType::task)),
          completion(mapping.prefix(ItemType::completion)),
          highlight(mapping.prefix(ItemType::highlight)),
          question(mapping.prefix(ItemType::question)),
          quotation(mapping.prefix(ItemType::quotation)),
          bullet(mapping.prefix(ItemType::bullet)),
          numbered(mapping.prefix(ItemType::numbered)),
          code(mapping.prefix(ItemType::code)),
          image(mapping.prefix(ItemType::media)),
          table(mapping.prefix(ItemType::table)),
          hardBreak(mapping.prefix(ItemType::hardBreak))
    {
    }
};

namespace {

QStringView trimmed(QStringView text) { return LineText::trimmedSpacesAndTabs(text); }

// Blank lines may hold line breaks too (a lone carriage return is blank).
bool isBlank(QStringView text)
{
    // QChar::isSpace() takes in more than isSpaceOrTab() does, so a line of no-break spaces is
    // blank here yet has no indentation.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Counts units, not columns: a tab is 1, so the result can be used directly to slice the line.
qsizetype indentationWidth(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && isSpaceOrTab(line[n]))
        ++n;
    return n;
}

// Two spaces of output per list level; a level is two columns, a tab four.
qsizetype listIndentation(QStringView line)
{
    qsizetype columns = 0;
    for (QChar c : line) {
        if (c == QLatin1Char(' '))
            columns += 1;
        else if (c == QLatin1Char('\t'))
            columns += 4;
        else
            break;
    }
    // The integer division rounds down to a whole level: 3 columns give 2 spaces, and a tab plus a
    // space (5 columns) gives 4.
    return columns / 2 * 2;
}

qsizetype runLength(QStringView text, qsizetype from, QChar c)
{
    qsizetype n = from;
    while (n < text.size() && text[n] == c)
        ++n;
    return n - from;
}

bool isAllNumeric(QStringView text)
{
    if (text.isEmpty())
        return false;
    // Decoded to whole code points first, since digits outside the first plane take two UTF-16
    // units and neither half is a number by itself.
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](uint c) { return QChar::isNumber(char32_t(c)); });
}

// A row without its outer bars, cut at every bar (empty pieces kept).
QList<QStringView> rowPieces(QStringView row)
{
    // Needs a row that isTableRow() accepted: with fewer than two units the length below would be
    // negative. "| a | b |" gives " a " and " b ".
    const QStringView t = trimmed(row);
    return t.sliced(1, t.size() - 2).split(QLatin1Char('|'));
}

bool isTableRow(QStringView line)
{
    const QStringView t = trimmed(line);
    return t.size() >= 2 && t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'));
}

bool isSeparatorRow(QStringView row)
{
    // One empty cell is enough to make this an ordinary row, so "||" is kept as data while
    // "|---|:-:|" is a separator.
    for (QStringView piece : rowPieces(row)) {
        const QStringView cell = trimmed(piece);
        if (cell.isEmpty())
            return false;
        for (QChar c : cell) {
            if (c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' '))
                return false;
        }
    }
    return true;
}

bool isBlockquoteLine(QStringView line)
{
    return line.sliced(indentationWidth(line)).startsWith(QLatin1Char('>'));
}

} // namespace

// The state of one conversion. The lines are views into the Markdown string, which must therefore
// outlive this object.
class MarkdownToTessaly::Conversion {
public:
    Conversion(const QString &markdown, const PrefixMapping &mapping)
        : m_lines(QStringView(markdown).split(QLatin1Char('\n'))), m_prefixes(mapping)
    {
        // Prefixes and block markers make the output somewhat longer than the input, so an eighth
        // more is reserved to spare most regrowth.
        m_output.reserve(markdown.size() + markdown.size() / 8);
    }

    QString run()
    {
        while (m_index < m_lines.size()) {
            // The fence state is asked first, so that nothing inside a code block is taken for a
            // heading, a list or a table.
            if (m_fenceLength > 0)
                fenceLine(m_lines[m_index++]);
            else
                outsideLine();
        }
        // A fence that is never closed runs to the end of the text; without this its collected
        // lines would be lost.
        if (m_fenceLength > 0)
            closeFence();
        return m_output;
    }

private:
    // Starts the next output line; lines are joined with line feeds.
    QString &line()
    {
        // Counts lines instead of testing for empty output: when the first line is blank the
        // output is still empty, but the second line needs its line feed.
        if (m_lineCount++ > 0)
            m_output += QLatin1Char('\n');
        return m_output;
    }

    void prefixed(const QString &prefix, QStringView text, qsizetype indent = 0)
    {
        QString &out = line();
        out.append(QString(indent, QLatin1Char(' ')));
        out += prefix;
        out += QLatin1Char(' ');
        out += text;
    }

    void fenceLine(QStringView text)
    {
        // A fence closes with at most 3 units of indentation, the character that opened it, a run
        // at least as long, and only blanks after it. A block opened with four backticks can thus
        // hold a line of three. Other lines are kept whole, indentation included.
        const qsizetype indent = indentationWidth(text);
        if (indent <= 3) {
            const qsizetype run = runLength(text, indent, m_fenceChar);
            if (run >= m_fenceLength && isBlank(text.sliced(indent + run))) {
                closeFence();
                return;
            }
        }
        m_fenceLines.push_back(text);
    }

    void closeFence()
    {
        // The info text follows the prefix without a space: with ` as the prefix, a block opened
        // as ```cpp starts with `cpp.
        line() += m_prefixes.code + m_fenceInfo;
        for (QStringView code : std::as_const(m_fenceLines))
            line() += code;
        line() += m_prefixes.code;
        // A length of 0 is what sends run() back to ordinary lines, and the cleared list keeps
        // this block's code out of the next one.
        m_fenceLength = 0;
        m_fenceLines.clear();
        m_fenceInfo.clear();
    }

    void outsideLine()
    {
        // A recogniser that returns false must leave the index and the output untouched, as the
        // next one starts from the same line; one that returns true must have moved the index, or
        // run() would never end. The order decides ambiguous lines: "* * *" is a rule before it
        // can be a bullet, and indented code comes last so that a list item four spaces deep stays
        // a list item.
        const QStringView text = m_lines[m_index];
        if (fenceOpener(text) || setextHeading(text) || atxHeading(text) || horizontalRule(text)
            || image(text) || taskItem(text) || bulletItem(text) || numberedItem(text) || table(text)
            || blockquote(text) || indentedCode(text))
            return;
        QString &out = line();
        if (!isBlank(text))
            out += text;
        ++m_index;
    }

    bool fenceOpener(QStringView text)
    {
        const qsizetype indent = indentationWidth(text);
        if (indent > 3)
            return false;
        for (QChar fence : {QLatin1Char('`'), QLatin1Char('~')}) {
            const qsizetype run = runLength(text, indent, fence);
            if (run >= 3) {
                m_fenceChar = fence;
                m_fenceLength = run;
                // A fence of either character takes whatever follows the run as its info, which
                // may be empty.
                m_fenceInfo = trimmed(text.sliced(indent + run)).toString();
                ++m_index;
                return true;
            }
        }
        return false;
    }

    bool setextHeading(QStringView text)
    {
        // An empty line cannot be a title, so "---" after one is left for horizontalRule(). The
        // last line has no underline to look at.
        if (text.isEmpty() || m_index + 1 >= m_lines.size())
            return false;
        const QStringView underline = trimmed(m_lines[m_index + 1]);
        if (underline.isEmpty())
            return false;
        const QChar first = underline[0];
        if (first != QLatin1Char('=') && first != QLatin1Char('-'))
            return false;
        // The underline must be one character repeated, but a single one is enough. "Title" above
        // "===" becomes one heading, and both lines are used up.
        if (runLength(underline, 0, first) != underline.size())
            return false;
        prefixed(m_prefixes.heading, text);
        m_index += 2;
        return true;
    }

    bool atxHeading(QStringView text)
    {
        const qsizetype indent = indentationWidth(text);
        if (indent > 3)
            return false;
        const qsizetype hashes = runLength(text, indent, QLatin1Char('#'));
        if (hashes < 1 || hashes > 6)
            return false;
        // The run of hashes must be followed by a space or the line's end, so "#tag" stays
        // ordinary text, and seven hashes are no heading at all.
        const qsizetype after = indent + hashes;
        if (after < text.size() && text[after] != QLatin1Char(' '))
            return false;
        // Closing hashes go too: "## Title ##" is trimmed to "Title ##", loses its hashes and is
        // trimmed again to "Title".
        QStringView title = trimmed(text.sliced(after));
        while (title.endsWith(QLatin1Char('#')))
            title.chop(1);
        prefixed(m_prefixes.heading, trimmed(title));
        ++m_index;
        return true;
    }

    bool horizontalRule(QStringView text)
    {
        const QStringView t = trimmed(text);
        if (t.size() <= 2)
            return false;
        const auto first = std::find_if(t.begin(), t.end(), [](QChar c) { return !c.isSpace(); });
        if (first == t.end())
            return false;
        const QChar mark = *first;
        if (mark != QLatin1Char('-') && mark != QLatin1Char('*') && mark != QLatin1Char('_'))
            return false;
        // Three or more of the same mark, with white space allowed between them: "- - -" counts 3
        // and is a rule, while any other character rules the line out.
        qsizetype marks = 0;
        for (QChar c : t) {
            if (c == mark)
                ++marks;
            else if (!c.isSpace())
                return false;
        }
        if (marks <= 2)
            return false;
        line() += m_prefixes.hardBreak;
        ++m_index;
        return true;
    }

    bool image(QStringView text)
    {
        const QStringView t = trimmed(text);
        if (!t.startsWith(QLatin1String("![")) || !t.endsWith(QLatin1Char(')')))
            return false;
        // The address lies between the first "](" and the final parenthesis; the alternative text
        // is dropped. In "![alt](a.png)" the bracket is at 5, so the 5 units from 7 up to 12 give
        // "a.png".
        const qsizetype open = t.indexOf(QLatin1String("]("));
        if (open < 0)
            return false;
        const qsizetype begin = open + 2;
        const qsizetype end = t.size() - 1;
        if (end - begin < 1)
            return false;
        prefixed(m_prefixes.image, t.sliced(begin, end - begin));
        ++m_index;
        return true;
    }

    bool taskItem(QStringView text)
    {
        // Each marker is six units long with its state at index 3. The code below relies on both,
        // so a marker of another shape cannot simply be added.
        static const std::array<const char *, 9> markers = {"- [x] ", "- [X] ", "* [x] ",
                                                            "* [X] ", "- [ ] ", "* [ ] ",
                                                            "+ [x] ", "+ [X] ", "+ [ ] "};
        const QStringView rest = text.sliced(indentationWidth(text));
        for (const char *marker : markers) {
            if (!rest.startsWith(QLatin1String(marker)))
                continue;
            const bool done = marker[3] != ' ';
            // The indentation is taken from the whole line, as the rest no longer has any.
            prefixed(done ? m_prefixes.completion : m_prefixes.task, rest.sliced(6), listIndentation(text));
            ++m_index;
            return true;
        }
        return false;
    }

    bool bulletItem(QStringView text)
    {
        const QStringView rest = text.sliced(indentationWidth(text));
        if (!(rest.startsWith(QLatin1String("- ")) || rest.startsWith(QLatin1String("* "))
              || rest.startsWith(QLatin1String("+ "))))
            return false;
        const QStringView item = rest.sliced(2);
        if (item.startsWith(QLatin1String("[ ] ")) || item.startsWith(QLatin1String("[x] "))
            || item.startsWith(QLatin1String("[X] ")))
            return false;
        prefixed(m_prefixes.bullet, item, listIndentation(text));
        ++m_index;
        return true;
    }

    bool numberedItem(QStringView text)
    {
        const QStringView rest = text.sliced(indentationWidth(text));
        // The digits before the first full stop and the space after it are both required: "3.5 kg"
        // is no list item. In "12. item" the stop is at 2 and the text starts at 4. The number
        // itself is not kept.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 1 || !isAllNumeric(rest.first(dot)))
            return false;
        if (dot + 1 >= rest.size() || rest[dot + 1] != QLatin1Char(' '))
            return false;
        prefixed(m_prefixes.numbered, rest.sliced(dot + 2), listIndentation(text));
        ++m_index;
        return true;
    }

    bool table(QStringView text)
    {
        if (!isTableRow(text))
            return false;
        QList<QStringView> rows;
        // Takes all the rows that follow one another, leaving out separators wherever they stand.
        while (m_index < m_lines.size() && isTableRow(m_lines[m_index])) {
            const QStringView row = m_lines[m_index++];
            if (!isSeparatorRow(row))
                rows.push_back(row);
        }
        // A table of separators alone writes nothing, but its lines have been used up, so the
        // answer is still true.
        if (rows.isEmpty())
            return true;
        line() += m_prefixes.table;
        for (QStringView row : std::as_const(rows)) {
            QString &out = line();
            bool first = true;
            // Cells are trimmed and joined by a comma and a space: "| a | b |" becomes "a, b". An
            // empty cell keeps its place between the commas.
            for (QStringView piece : rowPieces(row)) {
                if (!first)
                    out += QLatin1String(", ");
                out += trimmed(piece);
                first = false;
            }
        }
        line() += m_prefixes.table;
        return true;
    }

    bool blockquote(QStringView text)
    {
        if (!isBlockquoteLine(text))
            return false;
        QList<QStringView> contents;
        // The first line's style picks the prefix for the whole quote; emphasis marks are still
        // stripped from later lines that have them.
        BlockquoteStyle firstStyle = BlockquoteStyle::plain;
        while (m_index < m_lines.size() && isBlockquoteLine(m_lines[m_index])) {
            const auto [content, style] = quoteContent(m_lines[m_index]);
            if (contents.isEmpty())
                firstStyle = style;
            contents.push_back(content);
            ++m_index;
        }
        QString prefix = m_prefixes.quotation;
        if (firstStyle == BlockquoteStyle::highlight)
            prefix = m_prefixes.highlight;
        else if (firstStyle == BlockquoteStyle::question)
            prefix = m_prefixes.question;
        // One line fits behind its prefix; several are put between two lines that hold the prefix
        // alone.
        if (contents.size() == 1) {
            prefixed(prefix, contents.first());
        } else {
            line() += prefix;
            for (QStringView content : std::as_const(contents))
                line() += content;
            line() += prefix;
        }
        return true;
    }

    static std::pair<QStringView, BlockquoteStyle> quoteContent(QStringView text)
    {
        // The caller has checked that a > follows the indentation, so skipping one more unit is in
        // range. The loop then removes the markers of nested quotes, so "> > text" ends as "text"
        // with no trace of its depth.
        QStringView content = text.sliced(indentationWidth(text) + 1);
        for (;;) {
            if (content.startsWith(QLatin1Char('>')))
                content = content.sliced(1);
            else if (content.startsWith(QLatin1String(" >")))
                content = content.sliced(2);
            else
                break;
        }
        if (content.startsWith(QLatin1Char(' ')))
            content = content.sliced(1);
        // The sizes ask for at least one unit between the marks: "**x**" is a highlight and "*x*"
        // a question, while "****" stays plain.
        const QLatin1String strong("**");
        if (content.size() > 4 && content.startsWith(strong) && content.endsWith(strong))
            return {content.sliced(2, content.size() - 4), BlockquoteStyle::highlight};
        if (content.size() >= 3 && content.startsWith(QLatin1Char('*'))
            && content.endsWith(QLatin1Char('*')) && !content.startsWith(strong))
            return {content.sliced(1, content.size() - 2), BlockquoteStyle::question};
        return {content, BlockquoteStyle::plain};
    }

    bool indentedCode(QStringView text)
    {
        const QLatin1String fourSpaces("    ");
        if (!(text.startsWith(fourSpaces) || text.startsWith(QLatin1Char('\t'))) || isBlank(text))
            return false;
        QList<QStringView> code;
        // Blank lines do not end the block, since code may have gaps; only a line that is neither
        // indented nor blank does. One level of indentation is removed, and deeper indentation
        // stays in the code.
        while (m_index < m_lines.size()) {
            const QStringView l = m_lines[m_index];
            if (l.startsWith(fourSpaces))
                code.push_back(l.sliced(4));
            else if (l.startsWith(QLatin1Char('\t')))
                code.push_back(l.sliced(1));
            else if (isBlank(l))
                code.push_back(QStringView());
            else
                break;
            ++m_index;
        }
        // Empty lines after the last code line are dropped from the block, and as the index has
        // already passed them they do not appear after it either.
        while (!code.isEmpty() && code.last().isEmpty())
            code.removeLast();
        if (code.isEmpty())
            return true;
        line() += m_prefixes.code;
        for (QStringView c : std::as_const(code))
            line() += c;
        line() += m_prefixes.code;
        return true;
    }

    const QList<QStringView> m_lines;
    const Prefixes m_prefixes;
    // The next line to read; a recogniser that accepts a construct moves it past every line of
    // that construct.
    qsizetype m_index = 0;
    QString m_output;
    qsizetype m_lineCount = 0;

    // The fenced code block being collected; a length of 0 means none.
    QChar m_fenceChar;
    // The length of the opening run, which a closing run must at least match.
    qsizetype m_fenceLength = 0;
    QString m_fenceInfo;
    // Views into the source text, copied only when the block is closed.
    QList<QStringView> m_fenceLines;
};

QString MarkdownToTessaly::convert(const QString &markdown, const PrefixMapping &prefixMapping)
{
    // The temporary lives until the end of this statement, and the result is a string of its own,
    // so no view outlasts the Markdown passed in.
    return Conversion(markdown, prefixMapping).run();
}

} // namespace tessaly
