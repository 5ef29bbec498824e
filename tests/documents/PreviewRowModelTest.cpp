/*
 * Checks how PreviewRowModel turns a note into the list of rows the preview draws: which lines
 * make a row, and the kind, glyph, spacing, symbol and colours each row gets. Small helpers run a
 * note through test::processedItems and pull one property out of the rows, so a case sets note
 * text against an expected list. Numbers and spacing depend on the rows above, so those cases vary
 * what stands between two rows. The math text functions are called directly, without a note.
 */
#include "documents/PreviewRowModel.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include "MarkupItems.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QList<PreviewRow> rows(const char *note, bool isDark = false)
{
    return PreviewRowModel::rows(test::processedItems(QString::fromUtf8(note)), isDark);
}

std::vector<int> numbers(const QList<PreviewRow> &rows)
{
    std::vector<int> out;
    for (const PreviewRow &row : rows) {
        // Other kinds are left out, so the result can be shorter than the rows: "% a\n% b\n* x\n%
        // c" makes four rows and the numbers 1, 2, 1.
        if (row.kind == PreviewRow::Kind::numbered)
            out.push_back(row.number);
    }
    return out;
}

std::vector<int> spacings(const QList<PreviewRow> &rows)
{
    std::vector<int> out;
    for (const PreviewRow &row : rows)
        out.push_back(row.spacingAbove);
    return out;
}

TEST(PreviewRowModel, NumberingCountsRunsOfNumberedRows)
{
    // Each note puts something different between its second and its last numbered line. A last
    // number of 3 means the count went on, 1 that it started again.
    struct Case {
        const char *note;
        std::vector<int> expected;
    } cases[] = {
        {"% a\n% b\n\n% c", {1, 2, 1}},             // an empty line makes no row but resets
        {"% a\n% b\n/ aside\n% c", {1, 2, 3}},      // a comment keeps the count
        {"% a\n% b\n* x\n% c", {1, 2, 1}},          // any other row resets
        {"% a\n% b\n+\n+\n% c", {1, 2, 3}},         // a block delimiter keeps it too
    };
    for (const Case &c : cases)
        EXPECT_EQ(numbers(rows(c.note)), c.expected) << c.note;
}

TEST(PreviewRowModel, NumberLabelIsTheNumberAndAFullStop)
{
    const auto r = rows("% a\n% b");
    ASSERT_EQ(r.size(), 2);
    // The second row is checked because its label has to come from the running count.
    EXPECT_EQ(r[1].glyph, QStringLiteral("2."));
}

TEST(PreviewRowModel, BulletGlyphsByIndentLevel)
{
    const auto r = rows("* a\n  * b\n    * c\n      * d\n        * e");
    ASSERT_EQ(r.size(), 5);
    // Two spaces make one level, so the lines sit at levels 0 to 4. There are four glyphs; from
    // level 3 to 4 the glyph stays the same.
    const QStringList glyphs = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA"),
                                QStringLiteral("\u25AB"), QStringLiteral("\u25AB")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r[i].indentLevel, i);
        EXPECT_EQ(r[i].glyph, glyphs[i]);
    }
}

// An open and a completed task count as different kinds for spacing though both are Kind::task,
// hence 8 between "- done" and "+ again". In the second note only the two tasks make rows, and the
// 4 shows that the second still sees the first as its neighbour.
TEST(PreviewRowModel, SpacingAboveRows)
{
    // First row none (even a heading), a heading 16, the same kind 4, another kind 8.
    EXPECT_EQ(spacings(rows("# Top\n+ a\n+ b\n* c\n# Next\n- done\n+ again")),
              (std::vector<int>{0, 8, 4, 8, 16, 8, 8}));
    // Skipped items leave the previous kind as it was.
    EXPECT_EQ(spacings(rows("+ a\n/ aside\n> a | b\n\n+ b")), (std::vector<int>{0, 4}));
}

TEST(PreviewRowModel, RowsByKind)
{
    // Eleven lines make eleven rows. The "&" line shares the code kind, and the "$" line falls
    // back to plain text.
    const auto r = rows("# H\n+ open\n- done\n! careful\n` code\n& a | b\n@ media/x.png\n: 25m\n~\n$ AAPL\ntext");
    std::vector<PreviewRow::Kind> kinds;
    for (const PreviewRow &row : r)
        kinds.push_back(row.kind);
    using K = PreviewRow::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::heading, K::task, K::task, K::callout, K::code, K::code,
                                     K::imagePlaceholder, K::timer, K::divider, K::plainText, K::plainText}));
    // Both tasks have the same kind; the flag and the symbol tell them apart.
    EXPECT_FALSE(r[1].isCompleted);
    EXPECT_EQ(r[1].symbolName, QStringLiteral("circle"));
    EXPECT_TRUE(r[2].isCompleted);
    EXPECT_EQ(r[2].symbolName, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(r[7].content, QStringLiteral("25m")); // no countdown
}

TEST(PreviewRowModel, DelimitersAndNamesNeverShow)
{
    // Six lines make two rows. "+ Shopping" opens a task block, so "Bread" becomes a task without
    // a prefix of its own, and the lone "+" closes it. The code block works the same way, and
    // neither the name nor "js" reaches a row.
    const auto r = rows("+ Shopping\nBread\n+\n`js\nlet a\n`");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].content, QStringLiteral("Bread"));
    EXPECT_EQ(r[0].kind, PreviewRow::Kind::task);
    EXPECT_EQ(r[1].content, QStringLiteral("let a"));
}

TEST(PreviewRowModel, ContentIsShownAsTyped)
{
    // Neither the asterisks nor the tag is interpreted or stripped at this stage.
    const auto r = rows("+ **bold** <b>");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].content, QStringLiteral("**bold** <b>"));
}

TEST(PreviewRowModel, ColoursFollowTheScheme)
{
    for (bool dark : {false, true}) {
        const auto r = rows("+ open\n- done\n: 25m\n` code\nplain", dark);
        ASSERT_EQ(r.size(), 5);
        const QColor secondary = TextStyles::secondaryText(dark);
        EXPECT_EQ(r[0].textColor, TextStyles::primaryText(dark));
        EXPECT_EQ(r[0].accentColor, secondary);
        EXPECT_EQ(r[1].textColor, secondary);
        EXPECT_EQ(r[1].accentColor, TextStyles::systemGreen(dark));
        EXPECT_EQ(r[2].textColor, TextStyles::systemPink(dark));
        EXPECT_EQ(r[3].backgroundColor, PreviewStyle::codeBackground(dark));
        EXPECT_EQ(r[4].textColor, secondary);
    }
    // The loop compares rows with the same TextStyles functions the expected values come from, so
    // it would not notice a wrong colour there. These lines pin the colours to fixed values.
    EXPECT_EQ(TextStyles::pageBackground(true), QColor::fromRgbF(0.15f, 0.15f, 0.15f));
    EXPECT_EQ(TextStyles::pageBackground(false), QColor(Qt::white));
    // QColor keeps its channels as integers, so an alpha such as 0.85 comes back rounded and needs
    // a tolerance. rgb() leaves alpha out, which is why the two are checked apart.
    EXPECT_NEAR(TextStyles::primaryText(true).alphaF(), 0.85, 1e-3);
    EXPECT_EQ(TextStyles::primaryText(true).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(TextStyles::primaryText(false).rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(TextStyles::secondaryText(false).alphaF(), 0.6, 1e-3);
    EXPECT_NEAR(PreviewStyle::codeBackground(true).alphaF(), 0.08, 1e-3);
}

TEST(PreviewRowModel, HighlightCardTintIsFainterInTheDark)
{
    const auto dark = rows("! careful", true);
    const auto light = rows("! careful", false);
    ASSERT_EQ(dark.size(), 1);
    // The callout is dereferenced below, so the test has to stop here if the row has none.
    ASSERT_TRUE(dark[0].callout);
    EXPECT_EQ(dark[0].callout->name(), QStringLiteral("Important"));
    EXPECT_EQ(dark[0].symbolName, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_NEAR(dark[0].backgroundColor.alphaF(), 0.08, 1e-3);
    EXPECT_NEAR(light[0].backgroundColor.alphaF(), 0.1, 1e-3);
    EXPECT_EQ(dark[0].accentColor, PreviewStyle::calloutBase(QStringLiteral("amber"), true));
    const auto quote = rows("\" said");
    EXPECT_EQ(quote[0].callout->name(), QStringLiteral("Quote"));
}

TEST(PreviewRowModel, MathRowsShowTheValueInBold)
{
    const QColor secondary = TextStyles::secondaryText(false);
    const QColor primary = TextStyles::primaryText(false);
    using Run = PreviewRow::TextRun;
    // The typed text and the equals sign form one run in the secondary colour; the value is a
    // second, bold run in the primary colour.
    EXPECT_EQ(PreviewRowModel::mathRuns(QStringLiteral("2+2"), false),
              (QList<Run>{{QStringLiteral("2+2 = "), secondary, false}, {QStringLiteral("4"), primary, true}}));
    // No value is shown for this input, so the text stays a single run without an equals sign.
    EXPECT_EQ(PreviewRowModel::mathRuns(QStringLiteral("pi"), false),
              (QList<Run>{{QStringLiteral("pi"), secondary, false}}));
    const auto converted = PreviewRowModel::mathRuns(QStringLiteral("1000 m to km"), false);
    // The target unit leaves the first run and comes back behind the value: "1000 m to km" reads
    // "1000 m = 1 km".
    ASSERT_EQ(converted.size(), 2);
    EXPECT_EQ(converted[0].text, QStringLiteral("1000 m = "));
    EXPECT_EQ(converted[1].text, QStringLiteral("1 km"));
}

TEST(PreviewRowModel, NumberTextIsPrintfStyle)
{
    // The results match printf's %g: six significant digits, no trailing zeros, and an exponent
    // from 1e+06 upwards, so 123456789.5 becomes 1.23457e+08.
    EXPECT_EQ(PreviewRowModel::numberText(4), QStringLiteral("4"));
    EXPECT_EQ(PreviewRowModel::numberText(1.0 / 3.0), QStringLiteral("0.333333"));
    EXPECT_EQ(PreviewRowModel::numberText(1e15), QStringLiteral("1e+15"));
    EXPECT_EQ(PreviewRowModel::numberText(-0.0), QStringLiteral("-0"));
    EXPECT_EQ(PreviewRowModel::numberText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(PreviewRowModel::numberText(123456789.5), QStringLiteral("1.23457e+08"));
}

} // namespace
