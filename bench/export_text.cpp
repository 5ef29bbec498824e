// The text passes of an export over 1 MB of Markdown: the Bear adaptation
// and the iA Writer media-link rewrite, each beside a plain copy-and-split of
// the same text as the floor (target: under 50 ms each, growing linearly).
// Run by hand; figures are medians of 15 runs.

#include "BenchSupport.h"

#include "export/ExportDestinationService.h"
#include "export/ExportText.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace tessaly;

namespace {

// Headings with blank lines around them, prose, runs of blank lines and
// image links inside and outside the media root, `bytes` long.
QString generatedMarkdown(qsizetype bytes)
{
    QStringList lines;
    qsizetype size = 0;
    int n = 0;
    while (size < bytes) {
        const QStringList block{QStringLiteral("# Heading %1").arg(n),
                                QString(),
                                QString(),
                                QStringLiteral("Some prose of the section %1, long enough to be a line.").arg(n),
                                QStringLiteral("![a](file:///lib/media/image-%1.png)").arg(n),
                                QStringLiteral("  "),
                                QString(),
                                QStringLiteral("![b](file:///elsewhere/photo%20%1.jpg) and text").arg(n),
                                QString()};
        for (const QString &line : block)
            size += line.size() + 1;
        lines += block;
        ++n;
    }
    return lines.join(u'\n');
}

void report(const char *name, const std::function<void()> &work)
{
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i)
        runs.push_back(bench::millis(work));
    std::printf("%-34s %8.2f ms (max %.2f)\n", name, bench::median(runs), bench::maximum(runs));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const qsizetype megabytes : {1, 2}) {
        const QString markdown = generatedMarkdown(megabytes * 1024 * 1024);
        std::printf("%lld MB of Markdown\n", qlonglong(megabytes));
        qsizetype sink = 0;
        report("floor: split at line feeds", [&] { sink += markdown.split(u'\n').size(); });
        report("adaptMarkdownForFlavor (Bear)",
               [&] { sink += ExportText::adaptMarkdownForFlavor(markdown, 3).size(); });
        report("rewriteMediaLinks (depth 2)", [&] {
            sink += ExportDestinationService::rewriteMediaLinks(markdown, QStringLiteral("/lib"), 2).size();
        });
        if (sink == 0)
            std::printf("nothing\n");
    }
    return 0;
}
