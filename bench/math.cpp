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

#include <sys/resource.h>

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

// CPU time of this thread: on a shared virtual machine the wall clock also
// counts time stolen by other guests, so both are shown.
double threadCpuNanoseconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e9
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e3;
}

struct Timing {
    double wall; // nanoseconds per line, best of three runs
    double cpu;
};

Timing nanosecondsPerLine(int lineCount)
{
    const QList<QStringList> blocks = makeBlocks(lineCount);
    MathEvaluator::MathContext prices;
    prices.set(QStringLiteral("$AAPL"), 190.25);
    const MathEvaluator evaluator;
    Timing best{1e300, 1e300};
    qsizetype errors = 0;
    for (int run = 0; run < 3; ++run) {
        errors = 0;
        QElapsedTimer timer;
        const double cpuStart = threadCpuNanoseconds();
        timer.start();
        for (const QStringList &block : blocks) {
            for (const auto &line : evaluator.evaluateBlock(block, prices))
                errors += line.kind == MathEvaluator::BlockLineResult::Kind::error;
        }
        best.wall = std::min(best.wall, double(timer.nsecsElapsed()) / lineCount);
        best.cpu = std::min(best.cpu, (threadCpuNanoseconds() - cpuStart) / lineCount);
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
        const Timing timing = nanosecondsPerLine(lines);
        std::printf("math lines: %d lines %.3f us/line (CPU %.3f)\n", lines, timing.wall / 1000, timing.cpu / 1000);
        return 0;
    }
    nanosecondsPerLine(10000); // warm-up: tables, allocator
    const Timing small = nanosecondsPerLine(100000);
    const Timing large = nanosecondsPerLine(200000);
    std::printf("math lines: 100000 lines %.3f us/line (CPU %.3f), 200000 lines %.3f us/line (CPU %.3f), "
                "ratio %.2f (CPU %.2f)\n",
                small.wall / 1000, small.cpu / 1000, large.wall / 1000, large.cpu / 1000, large.wall / small.wall,
                large.cpu / small.cpu);
    return 0;
}
