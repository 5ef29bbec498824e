#include "MarkdownToTessaly.h"

#include "ItemType.h"
#include "PrefixMapping.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace tessaly {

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

// The trimming set: tab and the Unicode space separators, but no line breaks,
// so a carriage return at the end of a line stays where it is.
bool isTrimmable(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin]))
        ++begin;
    while (end > begin && isTrimmable(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Blank lines may hold line breaks too (a lone carriage return is blank).
bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

qsizetype indentationWidth(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && isSpaceOrTab(line[n]))
        ++n;
    return n;
}

// Two spaces of output per list level; a level is two columns, a tab four.
QString listIndentation(const QString &line)
{
    int columns = 0;
    for (QChar c : line) {
        if (c == QLatin1Char(' '))
            columns += 1;
        else if (c == QLatin1Char('\t'))
            columns += 4;
        else
            break;
    }
    return QString(qsizetype(columns / 2) * 2, QLatin1Char(' '));
}

qsizetype runLength(const QString &text, qsizetype from, QChar c)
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
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(), [](uint c) { return QChar::isNumber(char32_t(c)); });
}

QString joinedCells(const QString &row)
{
    const QString inner = trimmed(row).mid(1).chopped(1);
    QStringList cells = inner.split(QLatin1Char('|'));
    for (QString &cell : cells)
        cell = trimmed(cell);
    return cells.join(QStringLiteral(", "));
}

bool isTableRow(const QString &line)
{
    const QString t = trimmed(line);
    return t.size() >= 2 && t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'));
}

bool isSeparatorRow(const QString &row)
{
    const QString inner = trimmed(row).mid(1).chopped(1);
    const QStringList pieces = inner.split(QLatin1Char('|'));
    for (const QString &piece : pieces) {
        const QString cell = trimmed(piece);
        if (cell.isEmpty())
            return false;
        for (QChar c : cell) {
            if (c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' '))
                return false;
        }
    }
    return true;
}

bool isBlockquoteLine(const QString &line)
{
    return line.mid(indentationWidth(line)).startsWith(QLatin1Char('>'));
}

} // namespace

class MarkdownToTessaly::Conversion {
public:
    Conversion(const QString &markdown, const PrefixMapping &mapping)
        : m_lines(markdown.split(QLatin1Char('\n'))), m_prefixes(mapping)
    {
    }

    QString run()
    {
        while (m_index < m_lines.size()) {
            if (m_fenceLength > 0)
                fenceLine(m_lines[m_index++]);
            else
                outsideLine();
        }
        if (m_fenceLength > 0)
            closeFence();
        return m_output.join(QLatin1Char('\n'));
    }

private:
    void fenceLine(const QString &line)
    {
        const qsizetype indent = indentationWidth(line);
        if (indent <= 3) {
            const qsizetype run = runLength(line, indent, m_fenceChar);
            if (run >= m_fenceLength && isBlank(line.mid(indent + run))) {
                closeFence();
                return;
            }
        }
        m_fenceLines.push_back(line);
    }

    void closeFence()
    {
        m_output.push_back(m_prefixes.code + m_fenceInfo);
        m_output.append(m_fenceLines);
        m_output.push_back(m_prefixes.code);
        m_fenceLength = 0;
        m_fenceLines.clear();
        m_fenceInfo.clear();
    }

    void outsideLine()
    {
        const QString &line = m_lines[m_index];
        if (fenceOpener(line) || setextHeading(line) || atxHeading(line) || horizontalRule(line)
            || image(line) || taskItem(line) || bulletItem(line) || numberedItem(line) || table(line)
            || blockquote(line) || indentedCode(line))
            return;
        m_output.push_back(isBlank(line) ? QString() : line);
        ++m_index;
    }

    bool fenceOpener(const QString &line)
    {
        const qsizetype indent = indentationWidth(line);
        if (indent > 3)
            return false;
        for (QChar fence : {QLatin1Char('`'), QLatin1Char('~')}) {
            const qsizetype run = runLength(line, indent, fence);
            if (run >= 3) {
                m_fenceChar = fence;
                m_fenceLength = run;
                m_fenceInfo = trimmed(line.mid(indent + run));
                ++m_index;
                return true;
            }
        }
        return false;
    }

    bool setextHeading(const QString &line)
    {
        if (line.isEmpty() || m_index + 1 >= m_lines.size())
            return false;
        const QString underline = trimmed(m_lines[m_index + 1]);
        if (underline.isEmpty())
            return false;
        const QChar first = underline[0];
        if (first != QLatin1Char('=') && first != QLatin1Char('-'))
            return false;
        if (runLength(underline, 0, first) != underline.size())
            return false;
        m_output.push_back(m_prefixes.heading + QLatin1Char(' ') + line);
        m_index += 2;
        return true;
    }

    bool atxHeading(const QString &line)
    {
        const qsizetype indent = indentationWidth(line);
        if (indent > 3)
            return false;
        const qsizetype hashes = runLength(line, indent, QLatin1Char('#'));
        if (hashes < 1 || hashes > 6)
            return false;
        const qsizetype after = indent + hashes;
        if (after < line.size() && line[after] != QLatin1Char(' '))
            return false;
        QString text = trimmed(line.mid(after));
        while (text.endsWith(QLatin1Char('#')))
            text.chop(1);
        text = trimmed(text);
        m_output.push_back(m_prefixes.heading + QLatin1Char(' ') + text);
        ++m_index;
        return true;
    }

    bool horizontalRule(const QString &line)
    {
        const QString t = trimmed(line);
        if (t.size() <= 2)
            return false;
        QString marks;
        for (QChar c : t) {
            if (!c.isSpace())
                marks.push_back(c);
        }
        if (marks.size() <= 2)
            return false;
        const QChar first = marks[0];
        if (first != QLatin1Char('-') && first != QLatin1Char('*') && first != QLatin1Char('_'))
            return false;
        if (runLength(marks, 0, first) != marks.size())
            return false;
        m_output.push_back(m_prefixes.hardBreak);
        ++m_index;
        return true;
    }

    bool image(const QString &line)
    {
        const QString t = trimmed(line);
        if (!t.startsWith(QLatin1String("![")) || !t.endsWith(QLatin1Char(')')))
            return false;
        const qsizetype open = t.indexOf(QLatin1String("]("));
        if (open < 0)
            return false;
        const qsizetype begin = open + 2;
        const qsizetype end = t.size() - 1;
        if (end - begin < 1)
            return false;
        m_output.push_back(m_prefixes.image + QLatin1Char(' ') + t.mid(begin, end - begin));
        ++m_index;
        return true;
    }

    bool taskItem(const QString &line)
    {
        static const std::array<const char *, 9> markers = {"- [x] ", "- [X] ", "* [x] ",
                                                            "* [X] ", "- [ ] ", "* [ ] ",
                                                            "+ [x] ", "+ [X] ", "+ [ ] "};
        const qsizetype indent = indentationWidth(line);
        const QStringView rest = QStringView(line).mid(indent);
        for (const char *marker : markers) {
            if (!rest.startsWith(QLatin1String(marker)))
                continue;
            const bool done = marker[3] != ' ';
            m_output.push_back(listIndentation(line) + (done ? m_prefixes.completion : m_prefixes.task)
                               + QLatin1Char(' ') + rest.mid(6).toString());
            ++m_index;
            return true;
        }
        return false;
    }

    bool bulletItem(const QString &line)
    {
        const qsizetype indent = indentationWidth(line);
        const QStringView rest = QStringView(line).mid(indent);
        if (!(rest.startsWith(QLatin1String("- ")) || rest.startsWith(QLatin1String("* "))
              || rest.startsWith(QLatin1String("+ "))))
            return false;
        const QStringView text = rest.mid(2);
        if (text.startsWith(QLatin1String("[ ] ")) || text.startsWith(QLatin1String("[x] "))
            || text.startsWith(QLatin1String("[X] ")))
            return false;
        m_output.push_back(listIndentation(line) + m_prefixes.bullet + QLatin1Char(' ')
                           + text.toString());
        ++m_index;
        return true;
    }

    bool numberedItem(const QString &line)
    {
        const qsizetype indent = indentationWidth(line);
        const QStringView rest = QStringView(line).mid(indent);
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 1 || !isAllNumeric(rest.first(dot)))
            return false;
        if (dot + 1 >= rest.size() || rest[dot + 1] != QLatin1Char(' '))
            return false;
        m_output.push_back(listIndentation(line) + m_prefixes.numbered + QLatin1Char(' ')
                           + rest.mid(dot + 2).toString());
        ++m_index;
        return true;
    }

    bool table(const QString &line)
    {
        if (!isTableRow(line))
            return false;
        QStringList rows;
        while (m_index < m_lines.size() && isTableRow(m_lines[m_index])) {
            const QString &row = m_lines[m_index++];
            if (!isSeparatorRow(row))
                rows.push_back(joinedCells(row));
        }
        if (!rows.isEmpty()) {
            m_output.push_back(m_prefixes.table);
            m_output.append(rows);
            m_output.push_back(m_prefixes.table);
        }
        return true;
    }

    bool blockquote(const QString &line)
    {
        if (!isBlockquoteLine(line))
            return false;
        QStringList contents;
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
        if (contents.size() == 1) {
            m_output.push_back(prefix + QLatin1Char(' ') + contents.first());
        } else {
            m_output.push_back(prefix);
            m_output.append(contents);
            m_output.push_back(prefix);
        }
        return true;
    }

    static std::pair<QString, BlockquoteStyle> quoteContent(const QString &line)
    {
        QString content = line.mid(indentationWidth(line) + 1);
        for (;;) {
            if (content.startsWith(QLatin1Char('>')))
                content.remove(0, 1);
            else if (content.startsWith(QLatin1String(" >")))
                content.remove(0, 2);
            else
                break;
        }
        if (content.startsWith(QLatin1Char(' ')))
            content.remove(0, 1);
        const QLatin1String strong("**");
        if (content.size() > 4 && content.startsWith(strong) && content.endsWith(strong))
            return {content.mid(2, content.size() - 4), BlockquoteStyle::highlight};
        if (content.size() >= 3 && content.startsWith(QLatin1Char('*'))
            && content.endsWith(QLatin1Char('*')) && !content.startsWith(strong))
            return {content.mid(1, content.size() - 2), BlockquoteStyle::question};
        return {content, BlockquoteStyle::plain};
    }

    bool indentedCode(const QString &line)
    {
        const QLatin1String fourSpaces("    ");
        const auto indented = [&](const QString &l) {
            return l.startsWith(fourSpaces) || l.startsWith(QLatin1Char('\t'));
        };
        if (!indented(line) || isBlank(line))
            return false;
        QStringList code;
        while (m_index < m_lines.size()) {
            const QString &l = m_lines[m_index];
            if (l.startsWith(fourSpaces))
                code.push_back(l.mid(4));
            else if (l.startsWith(QLatin1Char('\t')))
                code.push_back(l.mid(1));
            else if (isBlank(l))
                code.push_back(QString());
            else
                break;
            ++m_index;
        }
        while (!code.isEmpty() && code.last().isEmpty())
            code.removeLast();
        if (!code.isEmpty()) {
            m_output.push_back(m_prefixes.code);
            m_output.append(code);
            m_output.push_back(m_prefixes.code);
        }
        return true;
    }

    const QStringList m_lines;
    const Prefixes m_prefixes;
    qsizetype m_index = 0;
    QStringList m_output;

    // The fenced code block being collected; a length of 0 means none.
    QChar m_fenceChar;
    qsizetype m_fenceLength = 0;
    QString m_fenceInfo;
    QStringList m_fenceLines;
};

QString MarkdownToTessaly::convert(const QString &markdown, const PrefixMapping &prefixMapping)
{
    return Conversion(markdown, prefixMapping).run();
}

} // namespace tessaly
