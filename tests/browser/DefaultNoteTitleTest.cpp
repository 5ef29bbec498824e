/*
 * Checks the title a new note gets from a date: short weekday, short month with a period, day and
 * year, in the given locale or, without arguments, for the current day.
 */
#include "browser/DefaultNoteTitle.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(DefaultNoteTitle, DatePatternWithLiteralPeriodAfterTheMonth)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The period follows even May, which is no abbreviation.
    const struct {
        QDate date;
        const char *title;
    } cases[] = {
        {QDate(2026, 12, 12), "Sat, Dec. 12 2026"},
        {QDate(2027, 1, 2), "Sat, Jan. 2 2027"}, // no leading zero
        {QDate(2026, 5, 31), "Sun, May. 31 2026"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(defaultNoteTitle(QDateTime(c.date, QTime(23, 59)), english), QString::fromUtf8(c.title));
}

TEST(DefaultNoteTitle, FollowsTheLocaleAndToday)
{
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 0));
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString title = defaultNoteTitle(when, german);
    EXPECT_TRUE(title.endsWith(QStringLiteral(" 14 2026"))) << title.toStdString();
    EXPECT_TRUE(title.contains(german.monthName(12, QLocale::ShortFormat))) << title.toStdString();

    // Two moments are accepted, now and five seconds ago, in case midnight passes between the
    // calls.
    const QString today = defaultNoteTitle();
    EXPECT_TRUE(today == defaultNoteTitle(QDateTime::currentDateTime(), QLocale::system())
                || today == defaultNoteTitle(QDateTime::currentDateTime().addSecs(-5), QLocale::system()));
}
