// The note as text, with smart typography on: the rendered Markdown and HTML
// of a generated 5,000-item note (target: under 100 ms each), beside the
// document renderer's Markdown and HTML of the same note text; the whole-note
// copy text and the RTF of its Markdown form (under 50 ms together); the
// stylizer over 100,000 typical 60-character item texts (under 0.5 s, beside
// htmlEscaped of the same texts) and over one long line with thousands of
// changes of length (100 KB with 5,000: under 50 ms, growing linearly). Run
// by hand; figures are medians.

#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/TessalyRenderer.h"
#include "platform/Settings.h"
#include "rendered/CopyBuilder.h"
#include "rendered/RenderedViewModel.h"
#include "rendered/RichText.h"
#include "rendered/RtfWriter.h"
#include "rendered/TextStylizer.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tessaly;

namespace {

// Sections of mixed items with the things typography works on: quotes,
// arrows, dashes, fractions, capitals, colour codes.
QString generatedNote(int itemCount)
{
    // Despite its name, itemCount is a number of lines. A section has 43: the heading, 30 mixed
    // lines, five of a code block and seven closing ones, the last of them empty.
    QStringList lines;
    int n = 0;
    while (lines.size() < itemCount) {
        lines << QStringLiteral("# Section %1 -- \"part\" %1").arg(n);
        for (int i = 0; i < 5; ++i) {
            // Each arg() fills the lowest numbered marker left, so the section number goes in
            // before the line's own. A percent sign followed by a space, as in the step line, is
            // no marker and stays as it is.
            lines << QStringLiteral("+ Call \"Bob\" about the %1/2 -> report").arg(i)
                  << QStringLiteral("* bullet %1.%2 with NASA data... and more").arg(n).arg(i)
                  << QStringLiteral("plain line %1.%2 of prose, it's 3x4 fine").arg(n).arg(i)
                  << QStringLiteral("! highlight %1 (c) 2024 #f0a").arg(i)
                  << QStringLiteral("% step %1 of 1990-2000").arg(i)
                  << QStringLiteral("? question %1 -- why?").arg(i);
        }
        lines << QStringLiteral("`cpp") << QStringLiteral("int f%1() {").arg(n) << QStringLiteral("  return %1;").arg(n)
              << QStringLiteral("}") << QStringLiteral("`");
        lines << QStringLiteral("& a | b | c") << QStringLiteral("& --- | --- | ---")
              << QStringLiteral("& 1 | 2 | 3") << QStringLiteral("= %1 km to m").arg(n) << QStringLiteral("$ aapl")
              << QStringLiteral(": 5m tea") << QString();
        ++n;
    }
    // The loop adds whole sections and overshoots: 5,000 lines take 117 sections, or 5,031 lines,
    // and the last 31 are dropped here.
    return lines.mid(0, itemCount).join(QLatin1Char('\n'));
}

// Typical item texts of about 60 characters, a third of them with something
// to change.
QStringList typicalTexts(int count)
{
    // Of the six kinds, the second and the fifth hold the quotes, arrow, dash and dots: the third
    // with something to change.
    const QStringList kinds{
        QStringLiteral("Buy milk and bread on the way home after the meeting %1"),
        QStringLiteral("Call \"Bob\" about the report -> due %1/2 of the week"),
        QStringLiteral("Review the NASA numbers with the team before Friday %1"),
        QStringLiteral("Plain notes on the design of the new settings panel %1"),
        QStringLiteral("It's 3x4 meters -- the room... with colour #f0a and %1"),
        QStringLiteral("Remember to water the plants and feed the cat at %1"),
    };
    QStringList texts;
    texts.reserve(count);
    // The running number makes every text different, so no result could be reused for a later one:
    // i = 7 takes the second kind and ends in "due 7/2 of the week".
    for (int i = 0; i < count; ++i)
        texts << kinds[i % kinds.size()].arg(i);
    return texts;
}

// One line of `size` units with a change of length every 20 units: 5,000
// in 100 KB.
QString longLine(int size)
{
    QString line;
    while (line.size() < size)
        line += QStringLiteral("words (c) and so on ");
    // The piece is exactly 20 units long with one (c) in it, so 100,000 units hold 5,000. The cut
    // below matters only for sizes that are no multiple of 20.
    return line.left(size);
}

// Needs at least one value; the odd round counts used below give a true middle one.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Wall time only, so other load on the machine shows in the figures. The work runs in full each
// round, and what it assigns outside itself is left from the last round.
double medianMs(int rounds, const std::function<void()> &work)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    // Set before the database, the context and the model are built, so none of them can have read
    // the setting while it was off.
    settings.setBool(QStringLiteral("smartTypography"), true);
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    WindowContext context(db, settings);
    RenderedViewModel model(context);
    model.setLanguageDetection({});
    // A fixed locale, so that the figures don't depend on the language of the machine.
    model.setLocale(QLocale(QLocale::English));

    // Lines enough for 5,000 items (block delimiters and empty lines are
    // none).
    SyncEngine engine(PrefixMapping::defaults());
    QString text;
    QList<NoteItem> items;
    // With two block delimiters and an empty line in every 43 lines, 5,000 lines can't give 5,000
    // items, so the note grows by 50 lines until they do. The text and the items left at the end
    // belong to the same pass, which the comparison below needs.
    for (int lines = 5000; items.size() < 5000; lines += 50) {
        text = generatedNote(lines);
        items = engine.sync(1, text, {}, false, true).items;
    }
    // Done once and not timed: the model's figures cover rendering from items already built, while
    // the renderer beside it starts from the raw text each time.
    model.rebuild(items);

    const int rounds = 11;
    QString markdown, html;
    const double markdownMs = medianMs(rounds, [&] { markdown = model.renderedMarkdown(MarkdownFlavor{}, true); });
    const double htmlMs = medianMs(rounds, [&] { html = model.renderedHTML(); });
    // Adds up the sizes over all rounds of both renderers, so it is no size of one document. It is
    // read at the end, which keeps the results in use.
    qsizetype peerSize = 0;
    const double peerMarkdownMs = medianMs(
        rounds, [&] { peerSize += TessalyRenderer::renderMarkdown(text, PrefixMapping::defaults()).size(); });
    const double peerHtmlMs =
        medianMs(rounds, [&] { peerSize += TessalyRenderer::renderHTML(text, PrefixMapping::defaults()).size(); });
    std::printf("generated note of %lld items (%lld lines), smart typography on, median of %d:\n",
                static_cast<long long>(items.size()), static_cast<long long>(text.count(QLatin1Char('\n')) + 1),
                rounds);
    std::printf("  renderedMarkdown          %7.2f ms  (target < 100 ms; renderMarkdown %6.2f ms, ratio %.2f)\n",
                markdownMs, peerMarkdownMs, markdownMs / peerMarkdownMs);
    std::printf("  renderedHTML              %7.2f ms  (target < 100 ms; renderHTML     %6.2f ms, ratio %.2f)\n",
                htmlMs, peerHtmlMs, htmlMs / peerHtmlMs);

    QString copy;
    const RtfWriter::Fonts fonts{QStringLiteral("Sans Serif"), QStringLiteral("monospace")};
    // The copy left by the last round is the input of the RTF timing, so this one has to run
    // first.
    const double copyMs = medianMs(rounds, [&] {
        copy = CopyBuilder::documentCopyText(model.sections(), model.findDirectives(), {}, CopyFormat::markdown);
    });
    QByteArray rtf;
    // Covers two steps, reading the Markdown into rich text and writing that as RTF.
    const double rtfMs =
        medianMs(rounds, [&] { rtf = RtfWriter::document(RichText::richTextFromMarkdown(copy), fonts); });
    std::printf("  documentCopyText          %7.2f ms  (%lld characters)\n", copyMs,
                static_cast<long long>(copy.size()));
    std::printf("  RTF of its Markdown form  %7.2f ms  (%lld bytes)\n", rtfMs, static_cast<long long>(rtf.size()));
    // The sum of two medians, not the median of rounds that did both.
    std::printf("  copy and RTF together     %7.2f ms  (target < 50 ms)\n", copyMs + rtfMs);

    const QStringList texts = typicalTexts(100'000);
    const TypographyLocale locale{QLocale(QLocale::English)};
    qsizetype written = 0;
    // One round is all 100,000 texts, so the target of 500 ms allows 5 microseconds a text.
    const double stylizeMs = medianMs(5, [&] {
        for (const QString &t : texts)
            written += TextStylizer::stylize(t, locale).text.size();
    });
    const double escapeMs = medianMs(5, [&] {
        for (const QString &t : texts)
            written += htmlEscaped(t).size();
    });
    std::printf("100,000 item texts of about 60 characters, median of 5:\n");
    std::printf("  TextStylizer::stylize     %7.1f ms  (target < 500 ms; htmlEscaped %5.1f ms, ratio %.1f)\n",
                stylizeMs, escapeMs, stylizeMs / escapeMs);

    std::printf("one long line, a change of length every 20 characters, median of 5:\n");
    // Each size doubles the one before, so linear growth shows as a time that about doubles from
    // row to row, where quadratic growth would show as four times. Only the first size has a
    // target.
    for (const int size : {100'000, 200'000, 400'000}) {
        const QString line = longLine(size);
        StylizationResult result;
        const double ms = medianMs(5, [&] { result = TextStylizer::stylize(line, locale); });
        // KB here means thousands of QString units, not bytes in memory, where each unit takes
        // two. The shifts are those of the last round.
        std::printf("  %6d KB, %6lld shifts   %7.2f ms%s\n", size / 1000,
                    static_cast<long long>(result.rangeMap.shifts.size()), ms,
                    size == 100'000 ? "  (target < 50 ms)" : "");
    }
    // Reports that a measured group produced no text at all, which would make its times
    // meaningless. The exit code stays 0 even then.
    if (written == 0 || peerSize == 0)
        std::puts("nothing written");
    return 0;
}
