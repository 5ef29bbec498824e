// Rendering and import against parsing: renderHTML and renderMarkdown of a
// generated 10,000-line note, and Markdown import of a 10,000-line Markdown
// file, each beside the time the line parser (and block grouping) take for
// the same text. Target: each within three times the parse time.
//
// Run by hand: build/bench/bench_documents [lines]

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkdownToTessaly.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/TessalyRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;

namespace {

// A note that exercises every writer: headings, tasks, lists, callouts,
// inline markers, code and math blocks, tables, timers, media and plain text.
QString generatedNote(int lines)
{
    // The order matters because some entries only make sense together: "`js" and the lone "`"
    // enclose the code line, and the two bare "=" lines enclose the rent lines. Moving one of them
    // changes what block grouping has to work on, and so the measured times.
    static const QStringList pattern = {
        QStringLiteral("# Section heading with **bold** text"),
        QStringLiteral("+ Buy *milk* and `eggs` for the week"),
        QStringLiteral("- Finished the quarterly report"),
        QStringLiteral("* First bullet point of a list"),
        QStringLiteral("  * Nested bullet with a [link](https://example.com)"),
        QStringLiteral("% Numbered step one"),
        QStringLiteral("! Important: remember the deadline"),
        QStringLiteral("? Is the server up & running?"),
        QStringLiteral("\" A quotation from a <book>"),
        QStringLiteral("=sql"),
        QStringLiteral("`js"),
        QStringLiteral("const total = items.reduce((a, b) => a + b, 0);"),
        QStringLiteral("`"),
        QStringLiteral("="),
        QStringLiteral("rent = 1200"),
        QStringLiteral("rent * 12"),
        QStringLiteral("="),
        QStringLiteral("& Name | Qty | Price"),
        QStringLiteral(": 25m"),
        QStringLiteral("= 2 * (3 + 4)"),
        QStringLiteral("@ media/photo.png"),
        QStringLiteral("Plain text line with some words in it, naïve café ünïcödé."),
        QStringLiteral(""),
        QStringLiteral("~"),
    };
    QStringList out;
    out.reserve(lines);
    // The 24 entries repeat until the count is reached, so the text is the same on every run. A
    // count that is no multiple of 24 cuts the last cycle short: 10,000 is 416 cycles and 16
    // lines, so the default note ends at "rent * 12", before the second bare "=".
    for (int i = 0; i < lines; ++i)
        out.push_back(pattern[i % pattern.size()]);
    return out.join(QLatin1Char('\n'));
}

// Builds the import input the same way, by cycling a fixed list of Markdown lines.
QString generatedMarkdown(int lines)
{
    // Neighbours depend on each other here too: "---" makes a heading of the text line above it,
    // the dashed row makes a table of the row before it, and the blank line lets the indented line
    // count as code instead of continuing a paragraph.
    static const QStringList pattern = {
        QStringLiteral("# Heading one"),
        QStringLiteral("Some paragraph text with *emphasis* and `code`."),
        QStringLiteral("- [ ] an open task"),
        QStringLiteral("- [x] a finished task"),
        QStringLiteral("  - nested bullet"),
        QStringLiteral("1. numbered item"),
        QStringLiteral("> **an important quote**"),
        QStringLiteral("> second quote line"),
        QStringLiteral("```python"),
        QStringLiteral("print('hello')"),
        QStringLiteral("```"),
        QStringLiteral("| Name | Qty |"),
        QStringLiteral("|------|-----|"),
        QStringLiteral("| Apple | 3 |"),
        QStringLiteral("![logo](img/logo.png)"),
        QStringLiteral("Setext heading"),
        QStringLiteral("---"),
        QStringLiteral(""),
        QStringLiteral("    indented code"),
        QStringLiteral(""),
        QStringLiteral("***"),
    };
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i)
        out.push_back(pattern[i % pattern.size()]);
    return out.join(QLatin1Char('\n'));
}

// Best of several runs, in milliseconds.
double best(const std::function<void()> &work, int runs = 15)
{
    // Starts above any real time so that the first run replaces it; with runs at zero or below,
    // this value would be returned as it is.
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Keeps the minimum because interruptions by other work can only lengthen a run.
        // Nanoseconds divided by 1e6 give milliseconds.
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

// Collects the size of every measured result and is read at the end of main, so the compiler
// cannot discard the timed calls as unused.
size_t sink = 0;

// Prints one time against both baselines. The grouped baseline already contains the parse: 30 ms
// against 10 ms and 15 ms prints 3.00x and 2.00x.
void report(const char *what, double ms, double parseMs, double groupedMs)
{
    std::printf("  %-28s %8.2f ms   %5.2fx parse   %5.2fx parse+grouping\n", what, ms, ms / parseMs,
                ms / groupedMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number becomes 0 in atoi and is then raised to 1, so a typo
    // measures a single line and not the default 10,000.
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const PrefixMapping &mapping = PrefixMapping::defaults();
    const MarkupParser parser(mapping);
    const QSet<ItemType> none;

    const auto parseTimes = [&](const QString &text) {
        const double parseMs = best([&] { sink += size_t(parser.parse(text, none, false).size()); });
        // Parses again inside the timed work, so this is the cost of both steps, not of grouping
        // alone. A new BlockParser each time keeps state from passing between runs.
        const double groupedMs = best([&] {
            sink += size_t(BlockParser().process(parser.parse(text, none, false), none, false).size());
        });
        return std::pair{parseMs, groupedMs};
    };

    const QString note = generatedNote(lines);
    const auto [noteParse, noteGrouped] = parseTimes(note);
    // The size counts UTF-16 units, not bytes.
    std::printf("note of %d lines (%lld characters)\n", lines, static_cast<long long>(note.size()));
    std::printf("  %-28s %8.2f ms\n", "parse", noteParse);
    std::printf("  %-28s %8.2f ms\n", "parse + block grouping", noteGrouped);
    report("renderHTML", best([&] { sink += size_t(TessalyRenderer::renderHTML(note, mapping).size()); }),
           noteParse, noteGrouped);
    report("renderMarkdown",
           best([&] { sink += size_t(TessalyRenderer::renderMarkdown(note, mapping).size()); }),
           noteParse, noteGrouped);

    const QString markdown = generatedMarkdown(lines);
    // The baselines are measured again on the Markdown text, since the note's parse times say
    // nothing about a text with other lines and another length.
    const auto [mdParse, mdGrouped] = parseTimes(markdown);
    std::printf("Markdown file of %d lines (%lld characters)\n", lines,
                static_cast<long long>(markdown.size()));
    std::printf("  %-28s %8.2f ms\n", "parse", mdParse);
    std::printf("  %-28s %8.2f ms\n", "parse + block grouping", mdGrouped);
    report("MarkdownToTessaly::convert",
           best([&] { sink += size_t(MarkdownToTessaly::convert(markdown, mapping).size()); }),
           mdParse, mdGrouped);
    // The exit code only tells whether the measured calls produced anything; a ratio above the
    // target still exits with 0 and has to be read from the output.
    return sink == 0 ? 1 : 0;
}
