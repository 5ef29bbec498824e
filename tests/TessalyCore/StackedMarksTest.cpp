#include "TessalyCore/StackedMarks.h"

#include <QString>

#include "MarkCuts.h"

#include <gtest/gtest.h>

using namespace tessaly;

using tessaly::test::rangesOf;

// A run longer than a letter may carry is cut before each mark that starts
// a new piece of `most`, never inside a surrogate pair; shorter runs, and
// runs broken by a letter, are not cut.
TEST(StackedMarks, CutsOnlyRunsLongerThanALetterMayCarryIntoPiecesOfTheMost)
{
    const qsizetype most = StackedMarks::most;
    const QString acute(QChar(0x0301));
    const QString tremolo = QStringLiteral("\U0001D167");
    const struct {
        const char *name;
        QString text;
        test::MarkCuts cuts;
    } cases[] = {
        {"plain text", QStringLiteral("plain text"), {}},
        {"a letter with the most", QLatin1Char('a') + acute.repeated(most), {}},
        {"a letter with one more", QLatin1Char('a') + acute.repeated(most + 1), {{most + 1, 1}}},
        {"a letter with two pieces and one more", QLatin1Char('a') + acute.repeated(2 * most + 1),
         {{most + 1, 1}, {2 * most + 1, 1}}},
        {"marks with no letter", acute.repeated(most + 1), {{most, 1}}},
        {"after a stretch of plain text", QStringLiteral("0123456789 plain a") + acute.repeated(most + 1),
         {{18 + most, 1}}},
        {"two letters, each one over", (QLatin1Char('a') + acute.repeated(most + 1)).repeated(2),
         {{most + 1, 1}, {2 * (most + 2) - 1, 1}}},
        {"a letter between two runs at the most", acute.repeated(most) + QLatin1Char('a') + acute.repeated(most), {}},
        {"marks outside the first plane", QLatin1Char('a') + tremolo.repeated(most + 1), {{1 + 2 * most, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rangesOf(StackedMarks::cuts(c.text)), c.cuts);
        const qsizetype longest = StackedMarks::longestRun({c.text});
        EXPECT_EQ(longest > most, !c.cuts.empty());
        EXPECT_EQ(StackedMarks::longestRun(QByteArrayView(c.text.toUtf8())), longest);
    }
}
