// Output is assembled from many small pieces; the string builder joins each
// expression in one allocation instead of one per operator (measured).
#define QT_USE_QSTRINGBUILDER

#include "TessalyRenderer.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/DurationParser.h"
#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/LineText.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/MathEvaluator.h"
#include "TessalyCore/PictureSource.h"
#include "TessalyCore/PrefixMapping.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

// ---------------------------------------------------------------------------
// The page's style sheet, written from its tables once.

struct CustomProperty {
    // The name carries its two leading dashes, since it is written as it stands in front of the
    // colon. A row named --bg with the light value #ffffff becomes the line "--bg: #ffffff;".
    const char *name;
    const char *light;
    const char *dark;
};

// A colour needs both values here, because the sheet is written with a light and a dark set and
// the rules reach them through var(). The array size must follow the number of rows: one row too
// many does not compile, and one too few leaves an entry of null pointers.
constexpr std::array<CustomProperty, 10> customProperties = {{
    {"--bg", "#ffffff", "#1d1d1f"},
    {"--fg", "#1d1d1f", "#f5f5f7"},
    {"--muted", "#6e6e73", "#98989d"},
    {"--accent", "#007aff", "#0a84ff"},
    {"--highlight-bg", "#fff3cd", "#3a3000"},
    {"--question-bg", "#d1ecf1", "#003a4d"},
    {"--blockquote-border", "#c7c7cc", "#48484a"},
    {"--code-bg", "#f5f5f7", "#2c2c2e"},
    {"--hr-color", "#d2d2d7", "#48484a"},
    {"--table-border", "#d2d2d7", "#48484a"},
}};

// Decides how the text of a rule is laid out and nothing about its meaning: oneLine puts the
// declarations beside the selector, block gives each its own indented line.
enum class RuleLayout { oneLine, block };

struct StyleRule {
    const char *selector;
    RuleLayout layout;
    // Written without semicolons; buildStyleSheet adds one after each declaration.
    std::initializer_list<const char *> declarations;
};

// Rules are written in table order, and the order counts where selectors of equal weight set the
// same property. The article rule gives following children a top margin of 8px and h2 asks for
// 20px; both selectors weigh one element name, so h2 wins because it stands later.
const std::initializer_list<StyleRule> &styleRules()
{
    using enum RuleLayout;
    // Static, because the function returns a reference and an initializer list does not own its
    // elements: the array behind a plain local list would be gone after the return.
    static const std::initializer_list<StyleRule> rules = {
        {"*", oneLine, {"box-sizing: border-box", "margin: 0", "padding: 0"}},
        {"body",
         block,
         {"font-family: -apple-system, BlinkMacSystemFont, \"SF Pro Text\", \"Helvetica Neue\", "
          "sans-serif",
          "background: var(--bg)", "color: var(--fg)", "line-height: 1.6", "padding: 24px",
          "max-width: 720px", "margin: 0 auto"}},
        {"article > * + *", oneLine, {"margin-top: 8px"}},
        {"h1", oneLine, {"font-size: 1.5em", "margin-bottom: 16px"}},
        {"h2", oneLine, {"font-size: 1.25em", "margin-top: 20px", "margin-bottom: 8px"}},
        {"p", oneLine, {"margin-bottom: 4px"}},
        {".task", block, {"padding: 4px 0"}},
        {".checkbox", oneLine, {"margin-right: 6px", "color: var(--muted)"}},
        {".highlight", block,
         {"background: var(--highlight-bg)", "padding: 8px 12px", "border-radius: 6px"}},
        {".question", block,
         {"background: var(--question-bg)", "padding: 8px 12px", "border-radius: 6px"}},
        {"blockquote", block,
         {"border-left: 3px solid var(--blockquote-border)", "padding-left: 12px",
          "color: var(--muted)", "font-style: italic"}},
        {"pre", block,
         {"background: var(--code-bg)", "padding: 12px", "border-radius: 6px", "overflow-x: auto",
          "font-size: 0.9em"}},
        {"code", oneLine, {"font-family: \"SF Mono\", Menlo, monospace"}},
        {"table", block, {"border-collapse: collapse", "width: 100%", "margin: 8px 0"}},
        {"th, td", block,
         {"border: 1px solid var(--table-border)", "padding: 6px 10px", "text-align: left"}},
        {"th", oneLine, {"background: var(--code-bg)", "font-weight: 600"}},
        {".math-line", block, {"font-family: \"SF Mono\", Menlo, monospace", "padding: 2px 0"}},
        {".math-note", oneLine, {"color: var(--muted)", "font-size: 0.85em"}},
        {".math-error", oneLine, {"color: #ff3b30"}},
        {".math-block", block,
         {"background: var(--code-bg)", "padding: 8px 12px", "border-radius: 6px"}},
        {".timer", block, {"color: var(--accent)", "font-weight: 500"}},
        {"figure", oneLine, {"margin: 8px 0"}},
        {"figure img", oneLine, {"max-width: 100%", "height: auto", "border-radius: 6px"}},
        {"hr", oneLine, {"border: none", "border-top: 1px solid var(--hr-color)", "margin: 16px 0"}},
        {"ul, ol", oneLine, {"padding-left: 24px"}},
        {"li", oneLine, {"margin: 2px 0"}},
    };
    return rules;
}

QString buildStyleSheet()
{
    // The light values must come before the dark media query. Both use the :root selector with
    // equal weight, so where the query applies the later dark values replace the light ones; in
    // the opposite order the light ones would win every time.
    QString sheet;
    sheet += QLatin1String(":root {\n");
    for (const auto &p : customProperties)
        sheet += QLatin1String("    %1: %2;\n").arg(QLatin1String(p.name), QLatin1String(p.light));
    // The nested rule is indented one level deeper than a top-level block.
    sheet += QLatin1String("}\n@media (prefers-color-scheme: dark) {\n    :root {\n");
    for (const auto &p : customProperties)
        sheet += QLatin1String("        %1: %2;\n").arg(QLatin1String(p.name), QLatin1String(p.dark));
    sheet += QLatin1String("    }\n}\n");
    for (const StyleRule &rule : styleRules()) {
        sheet += QLatin1String(rule.selector);
        // The h1 rule comes out here as "h1 { font-size: 1.5em; margin-bottom: 16px; }" on one
        // line, the space after each semicolon also separating the last declaration from the
        // brace.
        if (rule.layout == RuleLayout::oneLine) {
            sheet += QLatin1String(" { ");
            for (const char *d : rule.declarations)
                sheet += QLatin1String(d) + QLatin1String("; ");
            sheet += QLatin1String("}\n");
        } else {
            sheet += QLatin1String(" {\n");
            for (const char *d : rule.declarations)
                sheet += QLatin1String("    ") + QLatin1String(d) + QLatin1String(";\n");
            sheet += QLatin1String("}\n");
        }
    }
    // renderHTML puts its own line feed between the sheet and the end of the style element.
    sheet.chop(1); // the sheet ends without a line feed
    return sheet;
}

const QString &styleSheet()
{
    // Built at the first call and then shared by later renders. Initialization of a local static
    // is thread-safe in C++, and the reference stays good until the program ends.
    static const QString sheet = buildStyleSheet();
    return sheet;
}

// ---------------------------------------------------------------------------
// Shared reading helpers.

QString trimmed(const QString &text) { return LineText::trimmedSpacesAndTabs(text).toString(); }

// Splits a table row at its bars and trims spaces and tabs around the pieces. Empty pieces are
// kept so that columns stay in place: "a || b" gives "a", "" and "b", and a bar at either end adds
// an empty cell there. The result has at least one cell, even for an empty row, which closeTable
// and separator can count on.
QStringList cells(const QString &row)
{
    QStringList pieces = row.split(QLatin1Char('|'));
    for (QString &piece : pieces)
        piece = trimmed(piece);
    return pieces;
}

// Two absent ids count as equal, so neighbouring block items of one kind without an id are
// gathered as one block. Adjacent blocks of the same kind are told apart by the opening line
// number in their ids.
bool sameGroup(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a == b;
}

// Tells which items leave no trace in either output. Both writers ask this before they close
// anything, so a comment or an empty plain line between two bullets does not split the list. Stock
// and callout items are not skipped here: they write nothing later on, but they do end an open
// block.
bool isSkipped(const ProcessedItem &item)
{
    switch (item.type.kind()) {
    case ItemType::move:
    case ItemType::comment:
    case ItemType::find:
        return true;
    case ItemType::plainText:
        return item.isEscaped || item.content.isEmpty();
    default:
        return item.isEscaped;
    }
}

// Puts the base path and one slash in front of the content, so "pics" and "a.png" give
// "pics/a.png"; the base should therefore not end in a slash. Without a base the content is the
// source. Nothing is escaped or checked here; that is left to the callers.
QString mediaPath(const ProcessedItem &item, const std::optional<QString> &imageBasePath)
{
    if (imageBasePath)
        return *imageBasePath + QLatin1Char('/') + item.content;
    return item.content;
}

// Gives a space and the countdown in parentheses, or an empty string when the content does not
// parse as a duration, so callers can append the result without a test of their own.
QString countdownSuffix(const QString &content)
{
    if (const auto seconds = DurationParser::parse(content))
        return QLatin1String(" (") + DurationParser::formatCountdown(*seconds) + QLatin1Char(')');
    return {};
}

// The one reading path for both outputs: lines are parsed with the caller's prefixes, then grouped
// into blocks. The same empty set of locked types goes to both stages. The grouping is what sets
// the block fields that the writers depend on.
QList<ProcessedItem> readItems(const QString &text, const PrefixMapping &mapping)
{
    const QSet<ItemType> noneLocked;
    const auto lines = MarkupParser(mapping).parse(text, noneLocked, false);
    return BlockParser().process(lines, noneLocked, false);
}

// A string-builder expression appended to a page. Qt 6.4's own += for them
// compares the new total length with the free space left, so it doubles a
// page that is only half full and copies it, and a page reserved for its
// final size grew once more on every render (a fault-in of megabytes of new
// memory for a 10,000-line note). resize() grows by the true need.
template <typename A, typename B>
void append(QString &out, const QStringBuilder<A, B> &built)
{
    // The operands are copied in after the resize, so out itself must not be one of them: it would
    // be read at its new length, over characters not yet written.
    const qsizetype start = out.size();
    out.resize(start + QConcatenable<QStringBuilder<A, B>>::size(built));
    // Taken after the resize, which may move the buffer. appendTo moves this pointer on as it
    // writes, and its final place gives the true length used below.
    QChar *written = out.data() + start;
    QConcatenable<QStringBuilder<A, B>>::appendTo(built, written);
    out.resize(written - out.constData()); // shorter where UTF-8 was converted
}

// A language hint comes from note text that other programs may have written
// (vault files, imported Markdown fences), so it is escaped before it goes
// into the class attribute; otherwise `x"><script>` would end the attribute.
QString languageClass(const std::optional<QString> &hint)
{
    if (!hint)
        return {};
    // Starts with a space because closeCode writes it straight after the element name. A hint of
    // swift gives the class language-swift.
    return QLatin1String(" class=\"language-") + htmlEscaped(*hint) + QLatin1Char('"');
}

} // namespace

// ---------------------------------------------------------------------------

class TessalyRenderer::HtmlWriter {
public:
    // Keeps a reference to out, which must outlive the writer, but its own copy of the base path.
    HtmlWriter(QString &out, const std::optional<QString> &imageBasePath)
        : m_imageBasePath(imageBasePath), m_out(out)
    {
    }

    // Takes the items in note order. Code, table and math blocks are gathered and written when an
    // item arrives that does not belong to them, or by closeAll; list items and single items are
    // written at once. At most one of code, table, math and list is open at a time, because
    // opening one closes the others first.
    void write(const ProcessedItem &item)
    {
        // Delimiter lines are never written themselves and do not close a block; the next item or
        // closeAll does. A named block gets its heading at the first delimiter seen with its group
        // id, after earlier text has been flushed so that the heading lands below it. The closing
        // line has the same id, finds it in the set and adds nothing.
        if (item.isBlockDelimiter) {
            if (item.blockName && item.blockGroupId && !m_namedGroups.contains(*item.blockGroupId)) {
                closeAll();
                append(m_out, QLatin1String("<h3>") + InlineFormatter::toHTML(*item.blockName)
                    + QLatin1String("</h3>\n"));
                m_namedGroups.insert(*item.blockGroupId);
            }
            return;
        }
        if (isSkipped(item))
            return;
        if (item.type == ItemType::code && item.isBlock) {
            // Continues the open block only for the same group. Two code blocks one right after
            // the other have different ids, so the second one first closes the first instead of
            // running on inside it.
            if (!(m_code.open && sameGroup(m_code.groupId, item.blockGroupId))) {
                closeAll();
                m_code.open = true;
                m_code.languageHint = item.languageHint;
                m_code.groupId = item.blockGroupId;
            }
            // Code is escaped but not run through the inline formatter, so markers inside it stay
            // as typed. The line feed is added for empty lines too, which keeps the blank lines of
            // the code.
            appendHtmlEscaped(m_code.text, item.content);
            m_code.text += QLatin1Char('\n');
            return;
        }
        // From here on each step closes what the item cannot belong to and then tests the next
        // kind. A table row closes code but not the table, since it may continue it; moving
        // closeTable above the test would turn each row into a table of its own.
        closeCode();
        if (item.type == ItemType::table && item.isBlock) {
            collect(m_table, item);
            return;
        }
        closeTable();
        if (item.type == ItemType::math && item.isBlock) {
            collect(m_math, item);
            return;
        }
        closeMath();
        if (item.type == ItemType::bullet || item.type == ItemType::numbered) {
            writeListItem(item);
            return;
        }
        // Reached by items that are neither gathered nor list items, block items of the remaining
        // kinds included; by now whatever was open has been closed.
        closeList();
        writeSingle(item);
    }

    // Writes out whatever is still open. Each step returns at once when its block is not open, so
    // repeated calls add nothing. It has to follow the last item, or a block that ends the note
    // would be lost.
    void closeAll()
    {
        closeCode();
        closeTable();
        closeMath();
        closeList();
    }

private:
    // A table or math block being gathered. Contents are kept raw because a table needs to know
    // its first row and math lines are evaluated together. While open is true there is at least
    // one line, since collect adds one as soon as it opens the block.
    struct Lines {
        bool open = false;
        QStringList lines;
        std::optional<QString> groupId;
    };

    // The block passed in is m_table or m_math, which closeAll may write and reset. It must
    // therefore be marked open after that call; set earlier, the new group would be written out
    // empty and cleared again.
    void collect(Lines &block, const ProcessedItem &item)
    {
        if (!(block.open && sameGroup(block.groupId, item.blockGroupId))) {
            closeAll();
            block.open = true;
            block.groupId = item.blockGroupId;
        }
        block.lines.push_back(item.content);
    }

    // Writes the item at once and keeps just the surrounding list element open. A change between
    // bullet and numbered starts a new list, and so does a block item from another group. An item
    // outside blocks joins an open list of its kind, even one that a block began.
    void writeListItem(const ProcessedItem &item)
    {
        if (m_list.open
            && (m_list.kind != item.type
                || (item.isBlock && !sameGroup(m_list.groupId, item.blockGroupId))))
            closeList();
        if (!m_list.open) {
            m_out += item.type == ItemType::bullet ? QLatin1String("<ul>\n") : QLatin1String("<ol>\n");
            m_list.open = true;
            m_list.kind = item.type;
            m_list.groupId = item.blockGroupId;
        }
        m_out += QLatin1String("<li");
        // Depth is shown as a margin of 20px a level, not by nested lists: level 2 gives 40px, and
        // level 0 writes no style attribute.
        if (item.indentLevel >= 1)
            append(m_out, QLatin1String(" style=\"margin-left: ") + QString::number(item.indentLevel * 20)
                + QLatin1String("px\""));
        m_out += QLatin1Char('>');
        InlineFormatter::appendHTML(m_out, item.content);
        m_out += QLatin1String("</li>\n");
    }

    // Writes one item that needs no neighbours. The kinds differ in how their text is treated:
    // most go through the inline formatter, while code, timer, media and math text is just
    // escaped.
    void writeSingle(const ProcessedItem &item)
    {
        const QString &content = item.content;
        // The opening and closing pieces are written as they are, so they must be fixed markup;
        // note text belongs in the middle argument, which goes through the formatter.
        const auto wrap = [&](const char *open, const QString &text, const char *close) {
            m_out += QLatin1String(open);
            InlineFormatter::appendHTML(m_out, text);
            m_out += QLatin1String(close);
        };
        switch (item.type.kind()) {
        case ItemType::heading:
            wrap("<h2>", content, "</h2>\n");
            break;
        case ItemType::task:
            // The numeric reference is U+2610, an empty box; the completion below uses U+2611, the
            // ticked one, and strikes the text through.
            wrap("<div class=\"task\"><span class=\"checkbox\">&#9744;</span> ",
                 content, "</div>\n");
            break;
        case ItemType::completion:
            wrap("<div class=\"task\"><span class=\"checkbox\">&#9745;</span> <s>",
                 content, "</s></div>\n");
            break;
        case ItemType::highlight:
            wrap("<div class=\"highlight\">", content, "</div>\n");
            break;
        case ItemType::question:
            wrap("<div class=\"question\">", content, "</div>\n");
            break;
        case ItemType::quotation:
            wrap("<blockquote>", content, "</blockquote>\n");
            break;
        case ItemType::code:
            m_out += QLatin1String("<pre><code>");
            appendHtmlEscaped(m_out, content);
            m_out += QLatin1String("</code></pre>\n");
            break;
        case ItemType::media: {
            // The joined path is what gets tested, and the same string is then written, so a base
            // path takes part in the decision. The alternative text is the content without the
            // base.
            const QString source = mediaPath(item, m_imageBasePath);
            // A source that would run or open something when the page is
            // shown is not written: the reference stays, as text.
            if (isAllowedPictureSource(source)) {
                append(m_out, QLatin1String("<figure><img src=\"") + htmlEscaped(source) + QLatin1String("\" alt=\"")
                    + htmlEscaped(content) + QLatin1String("\"></figure>\n"));
            } else {
                m_out += QLatin1String("<figure>");
                appendHtmlEscaped(m_out, content);
                m_out += QLatin1String("</figure>\n");
            }
            break;
        }
        case ItemType::math:
            writeMathLine(content);
            break;
        case ItemType::timer:
        case ItemType::loopingTimer:
            m_out += QLatin1String("<div class=\"timer\">");
            appendHtmlEscaped(m_out, content);
            append(m_out, countdownSuffix(content) + QLatin1String("</div>\n"));
            break;
        case ItemType::table:
            // A table line outside a block is a table of one row with plain cells; the header row
            // of closeTable applies to gathered rows.
            m_out += QLatin1String("<table><tr>");
            for (const QString &cell : cells(content))
                wrap("<td>", cell, "</td>");
            m_out += QLatin1String("</tr></table>\n");
            break;
        case ItemType::hardBreak:
            m_out += QLatin1String("<hr>\n");
            break;
        case ItemType::plainText:
            wrap("<p>", content, "</p>\n");
            break;
        default: // stock and callout write nothing here
            break;
        }
    }

    // Ends the line's div but does not open it: callers must write the opening piece first. Target
    // unit km and source unit mi give the value, "km" and then "(from mi)" as a note. The units
    // are escaped here, so callers pass them raw.
    static QString convertedLine(double toValue, const QString &toUnit, const QString &fromUnit)
    {
        return MathEvaluator::format(toValue) + QLatin1Char(' ') + htmlEscaped(toUnit)
            + QLatin1String(" <span class=\"math-note\">(from ") + htmlEscaped(fromUnit)
            + QLatin1String(")</span></div>\n");
    }

    // Evaluates one line by itself. A plain value is written after its expression, a conversion
    // replaces the expression with its result, and a line that cannot be evaluated is shown as
    // typed, without the error class that closeMath uses.
    void writeMathLine(const QString &content)
    {
        const QLatin1String open("<div class=\"math-line\">");
        const MathEvaluator::Result result = MathEvaluator().evaluate(content);
        switch (result.kind) {
        case MathEvaluator::Result::Kind::value:
            append(m_out, open + htmlEscaped(content) + QLatin1String(" = ")
                + MathEvaluator::format(result.value) + QLatin1String("</div>\n"));
            break;
        case MathEvaluator::Result::Kind::converted:
            append(m_out, open + convertedLine(result.toValue, result.toUnit, result.fromUnit));
            break;
        case MathEvaluator::Result::Kind::error:
            append(m_out, open + htmlEscaped(content) + QLatin1String("</div>\n"));
            break;
        }
    }

    void closeCode()
    {
        if (!m_code.open)
            return;
        // The text was escaped when it was gathered in write and must not be escaped again, or an
        // ampersand in the code would show as its entity. The language hint is still raw and is
        // escaped by languageClass.
        append(m_out, QLatin1String("<pre><code") + languageClass(m_code.languageHint) + QLatin1Char('>')
            + m_code.text + QLatin1String("</code></pre>\n"));
        // Clears the text, hint and group together with the flag; text left behind would reappear
        // at the top of the next code block.
        m_code = {};
    }

    void closeTable()
    {
        if (!m_table.open)
            return;
        m_out += QLatin1String("<table>\n");
        // The first gathered row becomes the header, and the flag drops after it. A block with a
        // single row is thus a header without a body.
        bool header = true;
        for (const QString &row : std::as_const(m_table.lines)) {
            const QLatin1String open(header ? "<th>" : "<td>");
            const QLatin1String close(header ? "</th>" : "</td>");
            m_out += QLatin1String("<tr>");
            for (const QString &cell : cells(row)) {
                m_out += open;
                InlineFormatter::appendHTML(m_out, cell);
                m_out += close;
            }
            m_out += QLatin1String("</tr>\n");
            header = false;
        }
        m_out += QLatin1String("</table>\n");
        m_table = {};
    }

    void closeMath()
    {
        if (!m_math.open)
            return;
        const QLatin1String open("<div class=\"math-line\">");
        m_out += QLatin1String("<div class=\"math-block\">\n");
        // The whole block goes to the evaluator in one call and comes back as one result for each
        // line reported. An assignment is shown with its name, an expression by its value alone,
        // and a failed line as its raw text in the error colour.
        for (const MathEvaluator::BlockLineResult &line : MathEvaluator().evaluateBlock(m_math.lines)) {
            using Kind = MathEvaluator::BlockLineResult::Kind;
            switch (line.kind) {
            case Kind::assignment:
                append(m_out, open + htmlEscaped(line.name) + QLatin1String(" = ")
                    + MathEvaluator::format(line.value) + QLatin1String("</div>\n"));
                break;
            case Kind::assignmentConverted:
                append(m_out, open + htmlEscaped(line.name) + QLatin1String(" = ")
                    + convertedLine(line.toValue, line.toUnit, line.fromUnit));
                break;
            case Kind::expression:
                append(m_out, open + MathEvaluator::format(line.value) + QLatin1String("</div>\n"));
                break;
            case Kind::expressionConverted:
                append(m_out, open + convertedLine(line.toValue, line.toUnit, line.fromUnit));
                break;
            case Kind::error:
                append(m_out, QLatin1String("<div class=\"math-line math-error\">") + htmlEscaped(line.raw)
                    + QLatin1String("</div>\n"));
                break;
            }
        }
        m_out += QLatin1String("</div>\n");
        m_math = {};
    }

    // Picks the closing tag from the kind stored when the list was opened, so it has to run before
    // m_list takes the kind of a new item.
    void closeList()
    {
        if (!m_list.open)
            return;
        m_out += m_list.kind == ItemType::bullet ? QLatin1String("</ul>\n") : QLatin1String("</ol>\n");
        m_list = {};
    }

    const std::optional<QString> m_imageBasePath;
    QString &m_out;
    // Group ids whose name has already been written as a heading. Entries stay for the whole
    // render, so a name appears once for its block.
    QSet<QString> m_namedGroups;
    // The open code block. The text is already escaped, and the hint is the one on the item that
    // opened the block.
    struct {
        bool open = false;
        QString text;
        std::optional<QString> languageHint;
        std::optional<QString> groupId;
    } m_code;
    Lines m_table;
    Lines m_math;
    // Holds no text, as list items are written at once. The group is that of the item that opened
    // the list and is absent when that item was outside blocks.
    struct {
        bool open = false;
        ItemType kind = ItemType::plainText;
        std::optional<QString> groupId;
    } m_list;
};

QString TessalyRenderer::renderHTML(const QString &text, const PrefixMapping &prefixMapping,
                                    const std::optional<QString> &title, bool darkMode,
                                    const std::optional<QString> &imageBasePath)
{
    Q_UNUSED(darkMode); // both palettes are always in the sheet
    // The note is read before the page is reserved, so that the parser's line
    // list is gone by then and the two never take memory at the same time.
    const QList<ProcessedItem> items = readItems(text, prefixMapping);
    QString page = QLatin1String(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n<title>");
    // The fallback title is used for the head alone; the visible heading below is written when the
    // caller gave a title.
    page += htmlEscaped(title.value_or(QStringLiteral("Tessaly Note")));
    page += QLatin1String("</title>\n<style>\n") + styleSheet()
        + QLatin1String("\n</style>\n</head>\n<body>\n<article>");
    if (title)
        page += QLatin1String("\n<h1>") + htmlEscaped(*title) + QLatin1String("</h1>\n");
    // The page comes to two or three times the note's size; growing it step
    // by step would copy it again and again.
    page.reserve(page.size() + text.size() * 3 + 64);
    // With the reserve above, a note of 1,000 characters leaves room for 3,064 more after the
    // head. That is an estimate and no limit: the writer can still grow the page.
    HtmlWriter writer(page, imageBasePath);
    for (const ProcessedItem &item : items)
        writer.write(item);
    // Must come before the article is closed, so that a block still open at the end of the note is
    // written inside it.
    writer.closeAll();
    page += QLatin1String("</article>\n</body>\n</html>");
    return page;
}

// ---------------------------------------------------------------------------

class TessalyRenderer::MarkdownWriter {
public:
    MarkdownWriter(QString &out, const std::optional<QString> &imageBasePath)
        : m_imageBasePath(imageBasePath), m_out(out)
    {
    }

    // Follows the same path as the HTML writer, with two differences: code lines go straight to
    // the output once the opening fence is written, and lists need no state, because a Markdown
    // list line is complete in itself.
    void write(const ProcessedItem &item)
    {
        if (item.isBlockDelimiter) {
            if (item.blockName && item.blockGroupId && !m_namedGroups.contains(*item.blockGroupId)) {
                // Earlier blocks must be written out before the heading. The argument true asks
                // for a blank line after a closing fence, as the heading follows it.
                closeCode(true);
                closeTable();
                closeMath();
                append(m_out, QLatin1String("### ") + *item.blockName + QLatin1String("\n\n"));
                m_namedGroups.insert(*item.blockGroupId);
            }
            return;
        }
        if (isSkipped(item))
            return;
        if (item.type == ItemType::code && item.isBlock) {
            if (!(m_code.open && sameGroup(m_code.groupId, item.blockGroupId))) {
                closeCode(true);
                closeTable();
                closeMath();
                // An absent hint leaves a bare fence. The code lines below are copied unchanged,
                // without the marker stripping that other text gets.
                append(m_out, fence + item.languageHint.value_or(QString()) + QLatin1Char('\n'));
                m_code.open = true;
                m_code.groupId = item.blockGroupId;
            }
            append(m_out, item.content + QLatin1Char('\n'));
            return;
        }
        closeCode(true);
        if (item.type == ItemType::table && item.isBlock) {
            collect(m_table, item);
            return;
        }
        closeTable();
        if (item.type == ItemType::math && item.isBlock) {
            collect(m_math, item);
            return;
        }
        closeMath();
        writeSingle(item);
    }

    // Called once after the last item. It alone passes false to closeCode; trailing items that are
    // skipped never reach the other calls, so a note ending in code and a comment still ends with
    // a single line feed.
    void finish()
    {
        closeCode(false);
        closeTable();
        closeMath();
    }

private:
    static constexpr QLatin1String fence{"```"};

    struct Lines {
        bool open = false;
        QStringList lines;
        std::optional<QString> groupId;
    };

    // Code needs no closing here, since write has closed it before either call. As in the HTML
    // writer, the block is marked open after the closing calls, which may reset it.
    void collect(Lines &block, const ProcessedItem &item)
    {
        if (!(block.open && sameGroup(block.groupId, item.blockGroupId))) {
            closeTable();
            closeMath();
            block.open = true;
            block.groupId = item.blockGroupId;
        }
        block.lines.push_back(item.content);
    }

    static QString row(const QStringList &rowCells)
    {
        return QLatin1String("| ") + rowCells.join(QLatin1String(" | ")) + QLatin1String(" |\n");
    }

    // The line of dashes that makes Markdown read the row above as a table header; a count of 2
    // gives "| --- | --- |".
    static QString separator(qsizetype count)
    {
        QStringList dashes(count, QStringLiteral("---"));
        return row(dashes);
    }

    void writeSingle(const ProcessedItem &item)
    {
        // Inline markers are removed, not translated. Math, timers, tables and the media path use
        // the raw content instead, where those characters may be part of the value.
        const QString text = InlineFormatter::stripMarkers(item.content);
        // Two spaces a level, so level 2 gives four; a negative level counts as 0. Bullet and
        // numbered lines are the ones that use it.
        const QString indent(qsizetype(std::max(0, int(item.indentLevel))) * 2, QLatin1Char(' '));
        switch (item.type.kind()) {
        case ItemType::heading:
            append(m_out, QLatin1String("## ") + text + QLatin1String("\n\n"));
            break;
        case ItemType::task:
            // Tasks, completions and list items end in one line feed so that neighbours form one
            // list; the other kinds add a blank line to stand as paragraphs of their own.
            append(m_out, QLatin1String("- [ ] ") + text + QLatin1Char('\n'));
            break;
        case ItemType::completion:
            append(m_out, QLatin1String("- [x] ") + text + QLatin1Char('\n'));
            break;
        case ItemType::highlight:
            append(m_out, QLatin1String("> **") + text + QLatin1String("**\n\n"));
            break;
        case ItemType::question:
            append(m_out, QLatin1String("> *") + text + QLatin1String("*\n\n"));
            break;
        case ItemType::quotation:
            append(m_out, QLatin1String("> ") + text + QLatin1String("\n\n"));
            break;
        case ItemType::bullet:
            append(m_out, indent + QLatin1String("- ") + text + QLatin1Char('\n'));
            break;
        case ItemType::numbered:
            // The number is 1 on each line: Markdown counts an ordered list up from its first
            // number.
            append(m_out, indent + QLatin1String("1. ") + text + QLatin1Char('\n'));
            break;
        case ItemType::code:
            append(m_out, QLatin1Char('`') + text + QLatin1String("`\n\n"));
            break;
        case ItemType::media:
            append(m_out, QLatin1String("![") + text + QLatin1String("](")
                + mediaPath(item, m_imageBasePath) + QLatin1String(")\n\n"));
            break;
        case ItemType::math:
            writeMathLine(item.content);
            break;
        case ItemType::timer:
        case ItemType::loopingTimer:
            append(m_out, QLatin1String("Timer: ") + item.content + countdownSuffix(item.content)
                + QLatin1String("\n\n"));
            break;
        case ItemType::table: {
            const QStringList rowCells = cells(item.content);
            // A single row is written as a header with its separator, because a Markdown table
            // cannot do without one; the HTML output uses plain cells here.
            append(m_out, row(rowCells) + separator(rowCells.size()) + QLatin1Char('\n'));
            break;
        }
        case ItemType::hardBreak:
            m_out += QLatin1String("---\n\n");
            break;
        case ItemType::plainText:
            append(m_out, text + QLatin1String("\n\n"));
            break;
        default: // stock and callout
            break;
        }
    }

    // Makes the same three choices as the HTML version but leaves out the source unit of a
    // conversion. The cases write no line end, as the blank line after the switch serves them all.
    void writeMathLine(const QString &content)
    {
        const MathEvaluator::Result result = MathEvaluator().evaluate(content);
        switch (result.kind) {
        case MathEvaluator::Result::Kind::value:
            append(m_out, content + QLatin1String(" = ") + MathEvaluator::format(result.value));
            break;
        case MathEvaluator::Result::Kind::converted:
            append(m_out, MathEvaluator::format(result.toValue) + QLatin1Char(' ') + result.toUnit);
            break;
        case MathEvaluator::Result::Kind::error:
            m_out += content;
            break;
        }
        m_out += QLatin1String("\n\n");
    }

    // A code block is closed by a fence and a blank line, except at the very
    // end of the note, where one line feed ends the text.
    void closeCode(bool moreFollows)
    {
        if (!m_code.open)
            return;
        // The lines of the block are already in the output, so the closing fence is all that is
        // missing.
        append(m_out, fence + (moreFollows ? QLatin1String("\n\n") : QLatin1String("\n")));
        m_code = {};
    }

    void closeTable()
    {
        if (!m_table.open)
            return;
        const QStringList &rows = m_table.lines;
        // Taking the first row is valid because an open table has at least one. The separator gets
        // its width from this header, and later rows keep however many cells they have.
        const QStringList header = cells(rows.first());
        append(m_out, row(header) + separator(header.size()));
        for (qsizetype i = 1; i < rows.size(); ++i)
            m_out += row(cells(rows[i]));
        m_out += QLatin1Char('\n');
        m_table = {};
    }

    void closeMath()
    {
        if (!m_math.open)
            return;
        for (const MathEvaluator::BlockLineResult &line : MathEvaluator().evaluateBlock(m_math.lines)) {
            using Kind = MathEvaluator::BlockLineResult::Kind;
            switch (line.kind) {
            case Kind::assignment:
                append(m_out, line.name + QLatin1String(" = ") + MathEvaluator::format(line.value));
                break;
            case Kind::assignmentConverted:
                append(m_out, line.name + QLatin1String(" = ") + MathEvaluator::format(line.toValue)
                    + QLatin1Char(' ') + line.toUnit);
                break;
            case Kind::expression:
                m_out += MathEvaluator::format(line.value);
                break;
            case Kind::expressionConverted:
                append(m_out, MathEvaluator::format(line.toValue) + QLatin1Char(' ') + line.toUnit);
                break;
            case Kind::error:
                m_out += line.raw;
                break;
            }
            // Two spaces before the line feed are a hard line break in Markdown; without them the
            // results of a block would flow together into one line. The line feed after the loop
            // then adds the blank line that ends the paragraph.
            m_out += QLatin1String("  \n");
        }
        m_out += QLatin1Char('\n');
        m_math = {};
    }

    const std::optional<QString> m_imageBasePath;
    QString &m_out;
    QSet<QString> m_namedGroups;
    // Needs no text or hint, unlike the HTML writer's state: both are written as soon as they are
    // seen.
    struct {
        bool open = false;
        std::optional<QString> groupId;
    } m_code;
    Lines m_table;
    Lines m_math;
};

QString TessalyRenderer::renderMarkdown(const QString &text, const PrefixMapping &prefixMapping,
                                        const std::optional<QString> &imageBasePath)
{
    // Read first, as for HTML.
    const QList<ProcessedItem> items = readItems(text, prefixMapping);
    QString out;
    // Room for a quarter more than the note, 1,250 characters for 1,000, since Markdown adds
    // little to each line. A longer result still grows the string.
    out.reserve(text.size() + text.size() / 4);
    MarkdownWriter writer(out, imageBasePath);
    for (const ProcessedItem &item : items)
        writer.write(item);
    // Closes a block that runs to the end of the note; without it the last fence, table or math
    // results would be missing.
    writer.finish();
    return out;
}

} // namespace tessaly
