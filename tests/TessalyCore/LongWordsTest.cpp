/*
 * Runs one table of texts through both LongWords::hasTooLong and LongWords::tooLong, so the
 * yes-or-no answer and the list of stretches are held to the same cases: a run of longest units
 * passes, one unit more is reported, and spaces, tabs and line feeds end a run.
 */
#include "TessalyCore/LongWords.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

TEST(LongWords, FindsAStretchWithoutSpacesLongerThanTheLongestWherever)
{
    const qsizetype longest = LongWords::longest;
    const QString word(longest, QLatin1Char('a'));
    const QString tooLong(longest + 1, QLatin1Char('a'));
    struct Case {
        const char *name;
        QString text;
        bool tooLong;
        // Start and end of each stretch in UTF-16 units, the end lying one past the last: after
        // the six units of "short " a stretch of longest + 1 units runs from 6 to longest + 7.
        std::vector<std::pair<qsizetype, qsizetype>> stretches;
    };
    // Lengths are written in terms of longest, so the table holds if that limit changes. In the
    // case of two stretches, the five units of " a b " put the second start at longest + 1 + 5.
    const std::vector<Case> cases{
        {"empty", QString(), false, {}},
        {"the longest word", word, false, {}},
        {"longest words between spaces, tabs and line feeds",
         word + QLatin1Char(' ') + word + QLatin1Char('\t') + word + QLatin1Char('\n') + word, false, {}},
        {"one unit more, alone", tooLong, true, {{0, longest + 1}}},
        {"at the start", tooLong + QStringLiteral(" short"), true, {{0, longest + 1}}},
        {"in the middle", QStringLiteral("short\n") + tooLong + QStringLiteral("\nshort"), true,
         {{6, longest + 7}}},
        {"at the end", QStringLiteral("short ") + tooLong, true, {{6, longest + 7}}},
        {"two, words between", tooLong + QStringLiteral(" a b ") + tooLong, true,
         {{0, longest + 1}, {longest + 6, 2 * longest + 7}}},
        {"carriage returns break no word", word + QLatin1Char('\r') + word, true, {{0, 2 * longest + 1}}},
        {"many short lines", QStringLiteral("a line of words\n").repeated(2000), false, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LongWords::hasTooLong(c.text), c.tooLong) << c.name;
        const QList<std::pair<qsizetype, qsizetype>> stretches = LongWords::tooLong(c.text);
        EXPECT_EQ(std::vector(stretches.begin(), stretches.end()), c.stretches) << c.name;
    }
}
