// Inline formatter on hostile lines: a line of openers that never close must
// cost linear time (target: 1 MB under 100 ms). Run by hand.

#include "TessalyCore/InlineFormatter.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

using tessaly::InlineFormatter;

namespace {

// The unit must not be empty, or the loop never ends. Only whole units are added, so the line can
// run past the length asked: "*a " for 1,048,576 gives 349,526 units, 1,048,578 characters.
QString repeated(const QString &unit, qsizetype bytes)
{
    QString line;
    // Room for the overshoot of the last unit, so that appending never reallocates.
    line.reserve(bytes + unit.size());
    while (line.size() < bytes)
        line += unit;
    return line;
}

// Best of a few runs, in milliseconds.
double timeIt(const std::function<qsizetype()> &run)
{
    double best = 1e300;
    qsizetype sink = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        sink += run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    // Sizes are never negative, so this prints nothing; testing the sum keeps the optimiser from
    // dropping the timed calls.
    if (sink < 0)
        std::puts("");
    return best;
}

// Parses the same pattern at two lengths, since the growth shows what one time cannot: about x4 is
// linear, about x16 quadratic.
void report(const char *what, const QString &unit)
{
    constexpr qsizetype megabyte = 1 << 20;
    const QString one = repeated(unit, megabyte);
    const QString four = repeated(unit, 4 * megabyte);
    const double parse1 = timeIt([&] { return InlineFormatter::parse(one).text.size(); });
    const double parse4 = timeIt([&] { return InlineFormatter::parse(four).text.size(); });
    const double html1 = timeIt([&] { return InlineFormatter::toHTML(one).size(); });
    std::printf("%-31s parse 1 MB %6.2f ms, 4 MB %7.2f ms (x%.2f); toHTML 1 MB %6.2f ms\n", what, parse1,
                parse4, parse4 / parse1, html1);
}

} // namespace

int main()
{
    report("unclosed '*a ' openers", QStringLiteral("*a "));
    report("unpaired closers over openers", QStringLiteral("*a b** "));
    report("nested emphasis", QStringLiteral("*a **b** c* "));
    report("code spans with stars", QStringLiteral("`a*b` *c* "));
    // No markers at all: the baseline for the lines above.
    report("plain text", QStringLiteral("plain words "));
    return 0;
}
