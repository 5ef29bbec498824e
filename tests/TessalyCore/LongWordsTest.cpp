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
    };
    const std::vector<Case> cases{
        {"empty", QString(), false},
        {"the longest word", word, false},
        {"longest words between spaces, tabs and line feeds",
         word + QLatin1Char(' ') + word + QLatin1Char('\t') + word + QLatin1Char('\n') + word, false},
        {"one unit more, alone", tooLong, true},
        {"at the start", tooLong + QStringLiteral(" short"), true},
        {"in the middle", QStringLiteral("short\n") + tooLong + QStringLiteral("\nshort"), true},
        {"at the end", QStringLiteral("short ") + tooLong, true},
        {"carriage returns break no word", word + QLatin1Char('\r') + word, true},
        {"many short lines", QStringLiteral("a line of words\n").repeated(2000), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LongWords::hasTooLong(c.text), c.tooLong) << c.name;
}
