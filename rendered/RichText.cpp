/*
 * Turns Markdown text into a flat list of runs, each a piece of text with a font and an indent,
 * and answers the size, weight and name of a font. The text is read line by line: how the trimmed
 * line begins picks its case, which writes a prefix such as a bullet where one is due and leaves
 * the rest to appendBoldRuns, or writes the run itself. Two flags carry over between lines:
 * whether a code fence is open, and whether the next line goes without a line break before it.
 */
#include "RichText.h"

#include "TessalyCore/LineText.h"

#include <QRegularExpression>

namespace tessaly {

namespace {

// appendBoldRuns skips the marker with a literal 2, its length; change both together.
const QString boldMarker = QStringLiteral("**");

void append(QList<RichTextRun> &target, const QString &text, std::optional<RichTextFont> font, double indent = 0)
{
    target.push_back({text, font, indent});
}

const QRegularExpression &numberedLine()
{
    // Compiled once, on first use. "12.   Buy milk" captures "12." and "Buy milk", so the gap
    // shrinks to the one space the caller adds.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+\.)\s+(.*))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The cells of a table row, between its outer bars, joined with tabs.
QString tableRow(QStringView row)
{
    // A lone "|" passes the caller's test for a bar at both ends; without the size check its slice
    // would have a negative length.
    const QStringView inner = row.size() >= 2 ? row.sliced(1, row.size() - 2) : QStringView();
    QStringList cells;
    // "| a | b |" gives "a", a tab and "b". Two adjacent bars make no cell, while a cell of spaces
    // stays as an empty one.
    for (const QStringView piece : inner.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        cells.push_back(LineText::trimmedSpacesAndTabs(piece).toString());
    return cells.join(QLatin1Char('\t'));
}

} // namespace

QList<RichTextRun> RichText::richTextFromMarkdown(const QString &text)
{
    QList<RichTextRun> runs;
    bool inFence = false;
    bool firstLine = true;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = LineText::trimmedSpacesAndTabs(line).toString();
        if (t.startsWith(QLatin1String("```"))) {
            inFence = !inFence;
            // Leaves before the line break is written, so a fence line takes up no line in the
            // result.
            continue;
        }
        if (!firstLine)
            append(runs, QStringLiteral("\n"), std::nullopt);
        firstLine = false;
        if (inFence) {
            // The untrimmed line, which keeps the code's indentation; bold markers in it stay as
            // text.
            append(runs, line, RichTextFont::code);
            continue;
        }
        if (t.startsWith(QLatin1String("### "))) {
            appendBoldRuns(t.sliced(4), runs, RichTextFont::h3, RichTextFont::h3);
        } else if (t.startsWith(QLatin1String("## "))) {
            appendBoldRuns(t.sliced(3), runs, RichTextFont::h2, RichTextFont::h2);
        } else if (t.startsWith(QLatin1String("# "))) {
            appendBoldRuns(t.sliced(2), runs, RichTextFont::h1, RichTextFont::h1);
        } else if (t.startsWith(QLatin1String("- [x] "))) {
            // Tested before the plain "- " case, which matches this line too and would show the
            // brackets as text.
            append(runs, QStringLiteral("\u2611 "), RichTextFont::body);
            appendBoldRuns(t.sliced(6), runs, RichTextFont::body, RichTextFont::bold);
        } else if (t.startsWith(QLatin1String("- [ ] "))) {
            append(runs, QStringLiteral("\u2610 "), RichTextFont::body);
            appendBoldRuns(t.sliced(6), runs, RichTextFont::body, RichTextFont::bold);
        } else if (t.startsWith(QLatin1String("- "))) {
            append(runs, QStringLiteral("\u2022 "), RichTextFont::body);
            appendBoldRuns(t.sliced(2), runs, RichTextFont::body, RichTextFont::bold);
        } else if (const QRegularExpressionMatch match = numberedLine().match(t); match.hasMatch()) {
            append(runs, match.captured(1) + QLatin1Char(' '), RichTextFont::body);
            appendBoldRuns(match.captured(2), runs, RichTextFont::body, RichTextFont::bold);
        } else if (t.startsWith(QLatin1Char('|')) && t.contains(QLatin1String("---"))) {
            // A table's rule row writes nothing, and the row after it takes
            // the line break already written: no empty line is left behind.
            firstLine = true;
        } else if (t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'))) {
            appendBoldRuns(tableRow(t), runs, RichTextFont::body, RichTextFont::bold);
        } else if (t.startsWith(QLatin1String("> "))) {
            QString quote = t.sliced(2);
            // A quote becomes one run: a marker anywhere in it turns the whole quote bold.
            const bool hadBold = quote.contains(boldMarker);
            quote.remove(boldMarker);
            append(runs, quote, hadBold ? RichTextFont::bold : RichTextFont::body, quoteIndent);
        } else if (!t.isEmpty()) {
            appendBoldRuns(t, runs, RichTextFont::body, RichTextFont::bold);
        }
    }
    return runs;
}

// "a **b** c" gives "a " regular, "b" bold and " c" regular. Text that opens with a marker yields
// an empty regular run first.
void RichText::appendBoldRuns(const QString &text, QList<RichTextRun> &target, RichTextFont regular, RichTextFont bold)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(boldMarker, from);
        if (open < 0) {
            if (from < text.size())
                append(target, text.sliced(from), regular);
            return;
        }
        append(target, text.sliced(from, open - from), regular);
        const qsizetype close = text.indexOf(boldMarker, open + 2);
        if (close < 0) {
            // An unclosed marker stays visible as text: "a **b" gives "a ", "**" and "b", all
            // regular.
            append(target, boldMarker, regular);
            from = open + 2;
            continue;
        }
        append(target, text.sliced(open + 2, close - open - 2), bold);
        from = close + 2;
    }
}

double RichText::pointSize(RichTextFont font)
{
    switch (font) {
    case RichTextFont::body:
    // The same size as body, so bold words do not change a line's height through their point size.
    case RichTextFont::bold: return 14;
    case RichTextFont::h1: return 24;
    case RichTextFont::h2: return 20;
    case RichTextFont::h3: return 17;
    case RichTextFont::code: return 12;
    }
    return 14;
}

bool RichText::isBold(RichTextFont font)
{
    return font == RichTextFont::bold || font == RichTextFont::h1 || font == RichTextFont::h2
        || font == RichTextFont::h3;
}

QString RichText::fontName(RichTextFont font)
{
    switch (font) {
    case RichTextFont::body: return QStringLiteral("body");
    case RichTextFont::bold: return QStringLiteral("bold");
    case RichTextFont::h1: return QStringLiteral("h1");
    case RichTextFont::h2: return QStringLiteral("h2");
    case RichTextFont::h3: return QStringLiteral("h3");
    case RichTextFont::code: return QStringLiteral("code");
    }
    // Reached just for a value outside the enumerators.
    return QString();
}

} // namespace tessaly
