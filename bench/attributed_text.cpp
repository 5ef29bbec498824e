// The styled text of item texts, as the rendered pane asks for it: the
// item texts of a generated 5,000-line mixed note (tasks, bullets, links,
// inline code and emphasis, colour codes, plain lines) built cold, through
// the caches on a miss, on an attribute-cache hit (target: under 5 us) and
// on an entry-cache hit (another font size); and the link detector over one
// long line of many links, growing linearly. Smart typography and inline
// formatting on. Run by hand; figures are medians of several passes.

#include "items/AttributedTextBuilder.h"
#include "items/LinkDetector.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;

namespace {

QStringList itemTexts(int lines)
{
    QStringList texts;
    texts.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        switch (i % 10) {
        case 0:
            texts.push_back(QStringLiteral("Call the **supplier** about order %1 before Friday").arg(i));
            break;
        case 1:
            texts.push_back(QStringLiteral("Read https://example.com/articles/%1/notes-on-typography?ref=feed#top later").arg(i));
            break;
        case 2:
            texts.push_back(QStringLiteral("Run `make test-%1` and check the \"summary\" -- it's long...").arg(i));
            break;
        case 3:
            texts.push_back(QStringLiteral("Brand colour #1a73e8 for the NASA deck, see www.example.org/%1").arg(i));
            break;
        case 4:
            texts.push_back(QStringLiteral("*Idea* %1: mail jane.doe@example.com about 1/2 of the budget").arg(i));
            break;
        default:
            texts.push_back(QStringLiteral("plain line %1 of the note with a few ordinary words in it").arg(i));
            break;
        }
    }
    return texts;
}

AttributedTextRequest requestFor(const QString &text, qreal size = 15)
{
    AttributedTextRequest request;
    request.text = text;
    request.fontSize = size;
    request.renderedTextColor = QColor(30, 30, 30);
    request.smartTypography = true;
    request.inlineFormattingDisabled = false;
    return request;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per text of one pass, median of `passes`.
template<typename Work>
double microsPerText(const QStringList &texts, int passes, Work work)
{
    std::vector<double> runs;
    for (int pass = 0; pass < passes; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &text : texts)
            work(text);
        runs.push_back(double(timer.nsecsElapsed()) / 1e3 / double(texts.size()));
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList texts = itemTexts(5000);
    qsizetype sink = 0;

    const double cold = microsPerText(texts, 5, [&](const QString &text) {
        sink += AttributedTextBuilder::build(requestFor(text)).styled.text.size();
    });
    // 5,000 distinct texts through caches of 512: every one a miss.
    const double miss = microsPerText(texts, 5, [&](const QString &text) {
        sink += AttributedTextBuilder::make(requestFor(text))->styled.text.size();
    });
    // What fits in the caches: every call a hit.
    const QStringList shown = texts.mid(0, 500);
    for (const QString &text : shown)
        AttributedTextBuilder::make(requestFor(text));
    const double hit = microsPerText(shown, 21, [&](const QString &text) {
        sink += AttributedTextBuilder::make(requestFor(text))->styled.text.size();
    });
    // Another font size each pass: the parse and stylization come from the
    // entry cache, the rest is built again.
    qreal size = 16;
    std::vector<double> entryRuns;
    for (int pass = 0; pass < 5; ++pass, size += 1) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &text : shown)
            sink += AttributedTextBuilder::make(requestFor(text, size))->styled.text.size();
        entryRuns.push_back(double(timer.nsecsElapsed()) / 1e3 / double(shown.size()));
    }

    std::printf("builder, 5,000 item texts of a mixed note:\n");
    std::printf("  cold build            %7.2f us per text (%.1f ms for the note)\n", cold, cold * 5000 / 1000);
    std::printf("  through caches, miss  %7.2f us per text\n", miss);
    std::printf("  attribute-cache hit   %7.3f us per text (target under 5 us)\n", hit);
    std::printf("  entry-cache hit       %7.2f us per text (new font size)\n", median(entryRuns));

    std::printf("link detector, one line of many links:\n");
    for (const int links : {1000, 10000}) {
        QString line;
        for (int i = 0; i < links; ++i)
            line += QStringLiteral("see https://example.com/%1 and x%1.org, ").arg(i);
        std::vector<double> runs;
        for (int pass = 0; pass < 5; ++pass) {
            QElapsedTimer timer;
            timer.start();
            sink += LinkDetector::shared().find(line).size();
            runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("  %6lld KB, %5d links %8.2f ms\n", (long long)(line.size() * 2 / 1024), links * 2, median(runs));
    }
    if (sink < 0)
        std::puts("");
    return 0;
}
