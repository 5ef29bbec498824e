// The stylizer on hostile text: it never fails, and what it reports stays
// consistent with what it wrote. The single rules are fixtures
// (tests/data/text-stylize.txt).

#include "rendered/TextStylizer.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// What holds for every result: the two entry points agree, the map takes the
// source's end to the result's end, and every mark lies inside the text.
void expectConsistent(const QString &source)
{
    const TypographyLocale locale{QLocale(QLocale::English)};
    const StylizationResult result = TextStylizer::stylize(source, locale);
    EXPECT_EQ(TextStylizer::stylizeText(source, locale), result.text);
    EXPECT_EQ(result.rangeMap.map(source.size()), result.text.size());
    for (qsizetype i = 1; i < result.rangeMap.shifts.size(); ++i)
        EXPECT_LT(result.rangeMap.shifts[i - 1].position, result.rangeMap.shifts[i].position);
    for (const StylizationAnnotation &annotation : result.annotations) {
        EXPECT_GE(annotation.range.location, 0);
        EXPECT_LE(annotation.range.end(), result.text.size());
    }
    EXPECT_TRUE(result.enableHyphenation);
}

} // namespace

TEST(TextStylizer, AnyTextIsAccepted)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QString cases[] = {
        QString(),
        QStringLiteral("   \t  "),
        QStringLiteral("\t"),
        QString(high) + QStringLiteral("-1 1-") + QString(low) + QStringLiteral("... \"") + QString(high),
        QStringLiteral(" \u0301 \u0301\t\u0301"),
        QStringLiteral("\"'\"'--...---....\u0301"),
        QStringLiteral("<=><-><=>->(tm)(C)1/2 3/4x5 - 6#abc#ABCDEF\r\n"),
        QStringLiteral("a \u0600 \u0600 b  "),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        expectConsistent(text);
    }
}

// A megabyte on one line, thousands of changes of length among it.
TEST(TextStylizer, LongLinesStayConsistent)
{
    QString line;
    while (line.size() < 1'000'000)
        line += QStringLiteral("word  (c) 1/2 -> \"q\" it's a--b... NASA #f0f 3x4 ");
    expectConsistent(line);
    const StylizationResult result = TextStylizer::stylize(line, TypographyLocale(QLocale(QLocale::English)));
    EXPECT_GT(result.rangeMap.shifts.size(), 100'000);
    EXPECT_EQ(result.rangeMap.map(line.indexOf(QLatin1String("NASA"))), result.text.indexOf(QLatin1String("NASA")));
}

TEST(TextStylizer, LocaleGivesQuotesAndSeparators)
{
    const struct {
        QLocale locale;
        const char *quotes; // the text '"a" 'b'' stylized
        const char *group;
        const char *decimal;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "\u201Ca\u201D \u2018b\u2019", ",", "."},
        {QLocale(QLocale::German, QLocale::Germany), "\u201Ea\u201C \u201Ab\u2018", ".", ","},
        {QLocale(QLocale::French, QLocale::France), "\u00ABa\u00BB \u2039b\u203A", "\u202F", ","},
        {QLocale(QLocale::German, QLocale::Switzerland), "\u201Ea\u201C \u201Ab\u2018", "\u2019", "."},
        {QLocale(QLocale::Japanese), "\u201Ca\u201D \u2018b\u2019", ",", "."},
        {QLocale::c(), "\u201Ca\u201D \u2018b\u2019", ",", "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const TypographyLocale locale(c.locale);
        EXPECT_EQ(TextStylizer::stylizeText(QStringLiteral("\"a\" 'b'"), locale), QString::fromUtf8(c.quotes));
        EXPECT_EQ(locale.groupingSeparator, QString::fromUtf8(c.group));
        EXPECT_EQ(locale.decimalSeparator, QString::fromUtf8(c.decimal));
    }
}
