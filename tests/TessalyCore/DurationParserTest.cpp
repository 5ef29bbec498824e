#include "TessalyCore/DurationParser.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(DurationParser, PhaseListsAreAllOrNothing)
{
    using Durations = std::optional<QList<double>>;
    EXPECT_EQ(DurationParser::parsePhases(QStringLiteral("25m, 5m")), Durations(QList<double>{1500, 300}));
    EXPECT_EQ(DurationParser::parsePhases(QStringLiteral("1h30m")), Durations(QList<double>{5400}));
    for (const char *refused : {"25m,,5m", "25m,", ",25m", "25m, x", "", "25m, -5m", "25m, 0m"})
        EXPECT_FALSE(DurationParser::parsePhases(QString::fromUtf8(refused))) << refused;
}

TEST(DurationParser, NamedPhasesTakeTheTextAfterTheLastDuration)
{
    using Phases = std::optional<QList<Phase>>;
    const auto named = [](double seconds, const char *name) { return Phase{seconds, QString::fromUtf8(name)}; };
    EXPECT_EQ(DurationParser::parseNamedPhases(QStringLiteral("25m Focus, 5m Break")),
              Phases({named(1500, "Focus"), named(300, "Break")}));
    EXPECT_EQ(DurationParser::parseNamedPhases(QStringLiteral("Focus 25m")), Phases({Phase{1500, std::nullopt}}));
    EXPECT_EQ(DurationParser::parseNamedPhases(QStringLiteral("1h30")), Phases({named(3600, "30")}));
    // A name is never empty: only spaces after the duration give none.
    EXPECT_EQ(DurationParser::parseNamedPhases(QString::fromUtf8("5m\u00a0\u3000")), Phases({Phase{300, std::nullopt}}));
    EXPECT_FALSE(DurationParser::parseNamedPhases(QStringLiteral("25 Focus")));
}

TEST(DurationParser, OnlyTabsAndSpaceSeparatorsAreTrimmed)
{
    EXPECT_EQ(DurationParser::parse(QString::fromUtf8("\t\u2003 5m\u00a0")), 300.0);
    // Line breaks stay part of the text, so a bare number followed by one is no number.
    EXPECT_FALSE(DurationParser::parse(QStringLiteral("5\n")));
    EXPECT_FALSE(DurationParser::parse(QStringLiteral("\n5")));
    // A duration's unit may still be followed by a line break, which is white space to the pattern.
    EXPECT_EQ(DurationParser::parse(QStringLiteral("5m\n")), 300.0);
}

TEST(DurationParser, CountdownRoundsUpAndNeverGoesNegative)
{
    const std::pair<double, const char *> rows[] = {
        {0, "0:00"},       {59.2, "1:00"},        {-3, "0:00"},         {3599, "59:59"},
        {3599.01, "1:00:00"}, {3600, "1:00:00"}, {90061, "25:01:01"}, {-0.5, "0:00"},
        {std::nan(""), "0:00"},
    };
    for (const auto &[seconds, text] : rows)
        EXPECT_EQ(DurationParser::formatCountdown(seconds).toStdString(), text) << seconds;
}
