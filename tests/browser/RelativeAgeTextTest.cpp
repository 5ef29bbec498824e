/*
 * Checks how an age becomes a short label and when that label is next due to change, with the
 * current time passed in as an argument.
 */
#include "browser/RelativeAgeText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());

TEST(RelativeAgeTextTest, AgesTruncateIntoTheirUnit)
{
    // A month is 30 days, so 359 days gives 11mo and 362 gives 12mo, until 365 days make 1y.
    // Future dates stay in seconds however far off.
    constexpr qint64 day = 86'400;
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0s"},           {59.9, "59s"},           {60, "1m"},
        {3'599, "59m"},      {3'600, "1h"},           {86'399, "23h"},
        {day, "1d"},         {30 * day - 1, "29d"},   {30 * day, "1mo"},
        {359 * day, "11mo"}, {362 * day, "12mo"},     {365 * day, "1y"},
        {730 * day, "2y"},   {-5.5, "-5s"},           {-90'000, "-90000s"},
    };
    for (const auto &c : cases) {
        const QDateTime date = now.addMSecs(-qint64(c.seconds * 1000));
        EXPECT_EQ(relativeAgeText(date, now), QString::fromLatin1(c.text)) << c.seconds;
    }
}

TEST(RelativeAgeTextTest, RefreshesSlowDownAsTheNoteAges)
{
    // The step is a whole unit of the current age, not the time left to the next boundary: at 5400
    // seconds it is 3600, not 1800.
    const struct {
        qint64 age;
        qint64 step;
    } cases[] = {{0, 1}, {59, 1}, {60, 60}, {5'400, 3'600}, {86'399, 3'600}, {86'400, 86'400}, {-10, 1}};
    const QDateTime since = now.addDays(-400);
    for (const auto &c : cases) {
        const QDateTime current = since.addSecs(c.age);
        EXPECT_EQ(current.secsTo(nextAgeRefresh(since, current)), c.step) << c.age;
    }
}

} // namespace
