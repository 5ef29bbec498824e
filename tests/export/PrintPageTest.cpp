/*
 * Checks the HTML page made for printing and the colour strings that go into its style sheet. The
 * page is split at line feeds and compared at fixed indexes, so adding or removing a template line
 * moves the expectations after it. No window or printer is needed, since both functions return
 * plain strings.
 */
#include "export/PrintPage.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tessaly;

TEST(PrintPage, PageLayoutTitleEscapingAndBody)
{
    const QString body = QStringLiteral("<h1>A &amp; B</h1>\n<p>two\nlines</p>");
    const QString page =
        PrintPage::buildHTML(body, QStringLiteral("A & B <list> \"q\" &amp;"), QStringLiteral("#112233"),
                             QStringLiteral("#445566"));
    const QStringList lines = page.split(QLatin1Char('\n'));
    // 57 lines, the body's own line breaks added.
    ASSERT_EQ(lines.size(), 57 + 2);
    // The title is taken as plain text: an ampersand already written as an entity is escaped
    // again, while double quotes stay as they are.
    EXPECT_EQ(lines[4], QStringLiteral("<title>A &amp; B &lt;list&gt; \"q\" &amp;amp;</title>"));
    EXPECT_EQ(lines[8], QStringLiteral(
                            "        font-family: -apple-system, BlinkMacSystemFont, \"Helvetica Neue\", sans-serif;"));
    EXPECT_EQ(lines[11], QStringLiteral("        color: #222222;"));
    EXPECT_EQ(lines[16], QStringLiteral("        color: #112233;"));
    EXPECT_EQ(lines[20], QStringLiteral("    a { color: #445566; }"));
    EXPECT_EQ(lines[49], QStringLiteral("        body { -webkit-print-color-adjust: exact; }"));
    EXPECT_EQ(lines[53], QStringLiteral("<body>"));
    // Two line feeds spread the body over indexes 54 to 56; it goes in as HTML, unescaped.
    EXPECT_EQ(lines.mid(54, 3).join(QLatin1Char('\n')), body);
    EXPECT_EQ(lines.last(), QStringLiteral("</html>"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")));
    EXPECT_FALSE(page.endsWith(QLatin1Char('\n')));
}

// Components are scaled by 255 and cut, not rounded: 0.5 gives 127.5, so 7f. Nothing is clamped:
// 1.5 gives 382, three digits (17e).
TEST(PrintPage, HexColorTruncatesEachComponent)
{
    const struct {
        double r, g, b;
        const char *hex;
    } cases[] = {
        {1.0, 0.5, 0.0, "#ff7f00"},
        {0.0, 0.0, 0.0, "#000000"},
        {0.25, 0.75, 0.125, "#3fbf1f"},
        {0.999, 0.01, 0.003, "#fe0200"},
        {1.5, 0.0, 0.0, "#17e0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrintPage::hexColor(c.r, c.g, c.b), QString::fromLatin1(c.hex)) << c.hex;
}
