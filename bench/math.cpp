// Math evaluation speed: typical math lines (numbers, operators, variables
// assigned and used within a block, unit conversions, tickers) evaluated as
// blocks of ten lines, the way a note's math blocks are. Prints the time per
// line for 100,000 and 200,000 lines; the target is under 2 microseconds per
// line, growing linearly.
//
// Run by hand: build/bench/bench_math [LINES]

#include "TessalyCore/MathEvaluator.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using tessaly::MathEvaluator;

namespace {

QList<QStringList> makeBlocks(int lineCount)
{
    QList<QStringList> blocks;
    for (int i = 0; lineCount > 0; ++i) {
        const QString n = QString::number(i % 997);
        QStringList block{
            QStringLiteral("rent = 1200 + ") + n,
            QStringLiteral("utilities = 180.5 * 1.") + n,
            QStringLiteral("total = rent + utilities * 12"),
            QStringLiteral("total / 30"),
            n + QStringLiteral(" km to mi"),
            QStringLiteral("dist = 42.195 * ") + n + QStringLiteral(" km to m"),
            QStringLiteral("(2 + 3) * sqrt(16) / 2 - ") + n,
            n + QStringLiteral(" F to C"),
            QStringLiteral("$AAPL * 10 + total - 3 * rent"),
            QStringLiteral("2^10 - 1 + dist / 1000"),
        };
        while (block.size() > lineCount)
            block.removeLast();
        lineCount -= int(block.size());
        blocks.push_back(block);
    }
    return blocks;
}

// Best of three runs, in nanoseconds per line.
double nanosecondsPerLine(int lineCount)
{
    const QList<QStringList> blocks = makeBlocks(lineCount);
    MathEvaluator::MathContext prices;
    prices.set(QStringLiteral("$AAPL"), 190.25);
    const MathEvaluator evaluator;
    double best = 1e300;
    qsizetype errors = 0;
    for (int run = 0; run < 3; ++run) {
        errors = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QStringList &block : blocks) {
            for (const auto &line : evaluator.evaluateBlock(block, prices))
                errors += line.kind == MathEvaluator::BlockLineResult::Kind::error;
        }
        best = std::min(best, double(timer.nsecsElapsed()) / lineCount);
    }
    if (errors)
        std::printf("  (%lld lines failed: the sample is wrong)\n", static_cast<long long>(errors));
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // "bench_math LINES" measures one size only (for profilers).
    if (argc > 1) {
        const int lines = std::max(1, std::atoi(argv[1]));
        std::printf("math lines: %d lines %.3f us/line\n", lines, nanosecondsPerLine(lines) / 1000);
        return 0;
    }
    nanosecondsPerLine(10000); // warm-up: tables, allocator
    const double small = nanosecondsPerLine(100000);
    const double large = nanosecondsPerLine(200000);
    std::printf("math lines: 100000 lines %.3f us/line, 200000 lines %.3f us/line (ratio %.2f)\n", small / 1000,
                large / 1000, large / small);
    return 0;
}
