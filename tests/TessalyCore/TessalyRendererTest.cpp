/*
 * Renders short notes with TessalyRenderer and compares the resulting HTML and Markdown with
 * literal text, so a changed space or line break fails a test. The parameterised test takes each
 * row of a table through both renderers by way of two small helpers that fill in the default
 * prefix mapping. The remaining tests cover what the table has no column for: image base paths,
 * picture sources, titles, the dark flag and a custom mapping. Two of them also call the picture
 * source check and the inline formatter directly. The tests share no mutable state, so they can
 * run in any order.
 */
#include "TessalyCore/HtmlEscaped.h"
#include "TessalyCore/InlineFormatter.h"
#include "TessalyCore/PictureSource.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/TessalyRenderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace tessaly;

namespace {

// What a note contributes to the page: the text between the article tags.
QString article(const QString &note, const std::optional<QString> &imageBasePath = std::nullopt)
{
    // The base path is the last parameter, so the title and the dark flag before it have to be
    // spelled out. Passing no title also keeps a heading out of the returned text.
    const QString page =
        TessalyRenderer::renderHTML(note, PrefixMapping::defaults(), std::nullopt, false, imageBasePath);
    // The 9 is the length of "<article>", so the slice starts right behind the tag.
    const qsizetype begin = page.indexOf(QLatin1String("<article>")) + 9;
    // Searching from the end takes the page's own closing tag, the last one written.
    const qsizetype end = page.lastIndexOf(QLatin1String("</article>"));
    return page.mid(begin, end - begin);
}

// Markdown output has no page around it, so the whole document is returned and nothing is cut off.
QString markdown(const QString &note, const std::optional<QString> &imageBasePath = std::nullopt)
{
    return TessalyRenderer::renderMarkdown(note, PrefixMapping::defaults(), imageBasePath);
}

// One note with both of its expected outputs. The description does double duty: it is printed when
// a comparison fails, and it is turned into the test's name.
struct RenderCase {
    const char *what;
    const char *note;
    const char *html;
    const char *markdown;
};

// Parameterised tests run under the instantiation's prefix, as "Cases/Rendering", so they do not
// clash with the plain TEST cases below, which use the suite name "Rendering" without this
// fixture.
class Rendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Rendering, WritesBothDocuments)
{
    const RenderCase &c = GetParam();
    // Converting to std::string makes the comparison one of UTF-8 contents, and gives readable
    // output on failure.
    EXPECT_EQ(article(QString::fromUtf8(c.note)).toStdString(), c.html) << c.what;
    EXPECT_EQ(markdown(QString::fromUtf8(c.note)).toStdString(), c.markdown) << c.what;
}

// Expected HTML is only what stands between the article tags, while expected Markdown is the full
// document, including the blank lines that end it. Take the indent row: four leading spaces make
// level 2, which becomes a 40px margin in HTML and stays four spaces in Markdown. The math rows
// differ by context: "pi * 2" is left as typed on a single line but gives 6.283185 inside a block.
const RenderCase renderCases[] = {
    {"three bullets make one list, closed at the end",
     "* a\n* b\n* c",
     "<ul>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n</ul>\n",
     "- a\n- b\n- c\n"},
    {"an empty line between bullets keeps the list",
     "* a\n\n* b",
     "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n",
     "- a\n- b\n"},
    {"a stock line writes nothing but closes the list",
     "* a\n$ AAPL\n* b",
     "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n",
     "- a\n- b\n"},
    {"a bullet followed by a numbered item switches lists",
     "* a\n% b\n% c",
     "<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>b</li>\n<li>c</li>\n</ol>\n",
     "- a\n1. b\n1. c\n"},
    {"indent level 2 insets by 40 pixels and four spaces",
     "* top\n    * deep",
     "<ul>\n<li>top</li>\n<li style=\"margin-left: 40px\">deep</li>\n</ul>\n",
     "- top\n    - deep\n"},
    {"escaped, move, comment and find lines vanish without closing the list",
     "* a\n\\* escaped\n> x | y\n/ note to self\n^ a | b\n* b",
     "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n",
     "- a\n- b\n"},
    {"single items by kind, emphasis kept in HTML and stripped in Markdown",
     "# Plan **now**\n+ buy **milk**\n- done\n! careful\n? why\n\" said & done\n~\ntext *here*",
     "<h2>Plan <strong>now</strong></h2>\n"
     "<div class=\"task\"><span class=\"checkbox\">&#9744;</span> buy <strong>milk</strong></div>\n"
     "<div class=\"task\"><span class=\"checkbox\">&#9745;</span> <s>done</s></div>\n"
     "<div class=\"highlight\">careful</div>\n"
     "<div class=\"question\">why</div>\n"
     "<blockquote>said &amp; done</blockquote>\n"
     "<hr>\n"
     "<p>text <em>here</em></p>\n",
     "## Plan now\n\n- [ ] buy milk\n- [x] done\n> **careful**\n\n> *why*\n\n> said & done\n\n---\n\n"
     "text here\n\n"},
    {"a table block: header cells first, rows as written",
     "&\nName | Qty\nApple | 3\n&",
     "<table>\n<tr><th>Name</th><th>Qty</th></tr>\n<tr><td>Apple</td><td>3</td></tr>\n</table>\n",
     "| Name | Qty |\n| --- | --- |\n| Apple | 3 |\n\n"},
    {"a single table line; bars at both ends give empty first and last cells",
     "& | a | b |",
     "<table><tr><td></td><td>a</td><td>b</td><td></td></tr></table>\n",
     "|  | a | b |  |\n| --- | --- | --- | --- |\n\n"},
    {"a single math line without a context: values, but no names",
     "= 2+2\n= pi * 2",
     "<div class=\"math-line\">2+2 = 4</div>\n<div class=\"math-line\">pi * 2</div>\n",
     "2+2 = 4\n\npi * 2\n\n"},
    {"a math block: assignments seen by later lines, pi resolves, errors keep the line",
     "=\nx = 2\nx * 3\npi * 2\n1/0\n=",
     "<div class=\"math-block\">\n<div class=\"math-line\">x = 2</div>\n<div class=\"math-line\">6</div>\n"
     "<div class=\"math-line\">6.283185</div>\n<div class=\"math-line math-error\">1/0</div>\n</div>\n",
     "x = 2  \n6  \n6.283185  \n1/0  \n\n"},
    {"unit conversions show the converted value and, in HTML, the source unit",
     "= 1000 m to km\n=\nd = 2 km to m\n3 mi to km\n=",
     "<div class=\"math-line\">1 km <span class=\"math-note\">(from m)</span></div>\n"
     "<div class=\"math-block\">\n<div class=\"math-line\">d = 2000 m <span class=\"math-note\">(from km)</span></div>\n"
     "<div class=\"math-line\">4.828032 km <span class=\"math-note\">(from mi)</span></div>\n</div>\n",
     "1 km\n\nd = 2000 m  \n4.828032 km  \n\n"},
    {"timers show their countdown when the content is a duration",
     ": 25m\n; soon",
     "<div class=\"timer\">25m (25:00)</div>\n<div class=\"timer\">soon</div>\n",
     "Timer: 25m (25:00)\n\nTimer: soon\n\n"},
    {"a code block with a language hint",
     "`js\nlet a = 1 < 2;\n  indented\n`",
     "<pre><code class=\"language-js\">let a = 1 &lt; 2;\n  indented\n</code></pre>\n",
     "```js\nlet a = 1 < 2;\n  indented\n```\n"},
    {"two code blocks in a row stay apart; a block followed by text gets a blank line",
     "`\na\n`\n`\nb\n`\nafter",
     "<pre><code>a\n</code></pre>\n<pre><code>b\n</code></pre>\n<p>after</p>\n",
     "```\na\n```\n\n```\nb\n```\n\nafter\n\n"},
    {"a code line outside a block gets no class",
     "` let x",
     "<pre><code>let x</code></pre>\n",
     "`let x`\n\n"},
    {"a named block writes its heading once, before its content",
     "+ Shopping\nBread\nMilk\n+",
     "<h3>Shopping</h3>\n"
     "<div class=\"task\"><span class=\"checkbox\">&#9744;</span> Bread</div>\n"
     "<div class=\"task\"><span class=\"checkbox\">&#9744;</span> Milk</div>\n",
     "### Shopping\n\n- [ ] Bread\n- [ ] Milk\n"},
    {"non-ASCII text is written as numeric references in HTML and as it is in Markdown",
     "café €",
     "<p>caf&#233; &#8364;</p>\n",
     "café €\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Rendering, ::testing::ValuesIn(renderCases),
                         [](const ::testing::TestParamInfo<RenderCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique. "a, b" becomes "a__b", so two descriptions
                             // that differ only in punctuation would collide.
                             std::string name;
                             for (const char *c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(Rendering, LanguageHintCannotBreakOutOfTheClassAttribute)
{
    // The hint is everything after the backtick on the opening line. It holds a quote and an angle
    // bracket, which written raw would end the attribute and then the tag.
    const QString html = article(QStringLiteral("`x\"><img/src=x/onerror=alert(1)>\nbody\n`"));
    // The hint is kept whole with its special characters escaped, not dropped or shortened.
    EXPECT_EQ(html.toStdString(),
              "<pre><code class=\"language-x&quot;&gt;&lt;img/src=x/onerror=alert(1)&gt;\">body\n</code></pre>\n");
    EXPECT_FALSE(html.contains(QLatin1String("<img")));
}

TEST(Rendering, ImagePathJoinsTheBasePathAsGiven)
{
    EXPECT_EQ(article(QStringLiteral("@ a.png"), QStringLiteral("img")).toStdString(),
              "<figure><img src=\"img/a.png\" alt=\"a.png\"></figure>\n");
    // The join adds a slash without looking at how the base path ends, so "img/" gives two.
    EXPECT_EQ(article(QStringLiteral("@ a.png"), QStringLiteral("img/")).toStdString(),
              "<figure><img src=\"img//a.png\" alt=\"a.png\"></figure>\n");
    // Without a base path the reference itself is the source. Its quotes are escaped in both src
    // and alt, since either attribute would otherwise end early.
    EXPECT_EQ(article(QStringLiteral("@ \"x\".png")).toStdString(),
              "<figure><img src=\"&quot;x&quot;.png\" alt=\"&quot;x&quot;.png\"></figure>\n");
    EXPECT_EQ(markdown(QStringLiteral("@ a.png"), QStringLiteral("img/")).toStdString(), "![a.png](img//a.png)\n\n");
}

// Covers the choice by scheme: http, https, file and data with an image media type are written, as
// is a reference with no scheme. In "pics/a:b.png" the colon comes after a slash, so it starts no
// scheme. In "data:,image/png" the image type stands after the comma, where it is content and not
// the media type.
TEST(Rendering, OnlyWebFileAndDataPictureSourcesAreWritten)
{
    const struct {
        const char *reference;
        bool written;
    } cases[] = {
        {"a.png", true},
        {"pics/a:b.png", true},
        {"/home/me/a.png", true},
        {"https://e.example/a.png", true},
        {"HTTP://e.example/a.png", true},
        {"file:///home/me/a.png", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {"DATA:Image/gif;base64,R0lGOD", true},
        {"javascript:alert(1)", false},
        {"JaVaScRiPt:alert(1)", false},
        {"java\u2028script:alert(1)", true}, // a line separator is no tab: no scheme, a path
        {"vbscript:msgbox(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"data:,image/png", false},
        {"tessaly://x-callback-url/get?title=Secret", false},
        {"ftp://e.example/a.png", false},
    };
    for (const auto &c : cases) {
        const QString reference = QString::fromUtf8(c.reference);
        SCOPED_TRACE(c.reference);
        // No base path is given, so the scheme of the reference decides.
        const QString html = article(QStringLiteral("@ ") + reference);
        EXPECT_EQ(html.contains(QLatin1String("<img")), c.written) << html.toStdString();
        if (!c.written) {
            // The reference stays, as text.
            EXPECT_EQ(html, QStringLiteral("<figure>") + htmlEscaped(reference) + QStringLiteral("</figure>\n"));
        }
    }
    // Under a base path every reference is a path.
    EXPECT_TRUE(article(QStringLiteral("@ javascript:alert(1)"), QStringLiteral("img")).contains(QLatin1String("<img")));

    // The scheme as a browser reads it, past what it leaves out.
    for (const char *source : {"java\tscript:alert(1)", "java\nscr\ript:alert(1)", " \x01javascript:alert(1)",
                               "\tdata:text/html,x", "data:text/html;image/png,x"}) {
        // These go straight to the check because a line feed inside a note would end the picture
        // line before the reference was complete. In the last one the media type is text/html, and
        // image/png is merely a parameter after it.
        SCOPED_TRACE(source);
        EXPECT_FALSE(isAllowedPictureSource(QString::fromUtf8(source)));
    }
    // A leading space and a trailing line feed do not hide an accepted scheme either.
    EXPECT_TRUE(isAllowedPictureSource(u" https://e.example/a.png\n"));
}

TEST(Rendering, TitleIsEscapedAndOpensTheArticle)
{
    const QString page = TessalyRenderer::renderHTML(QStringLiteral("text"), PrefixMapping::defaults(),
                                                     QStringLiteral("A&B"));
    EXPECT_TRUE(page.contains(QLatin1String("<title>A&amp;B</title>")));
    EXPECT_TRUE(page.contains(QLatin1String("<article>\n<h1>A&amp;B</h1>\n<p>text</p>\n</article>\n")));
    // Without a title the head falls back to a fixed one, and the content follows the article tag
    // directly, with no heading and no line break. That is why the table's expected HTML starts
    // with the first element.
    const QString untitled = TessalyRenderer::renderHTML(QStringLiteral("text"), PrefixMapping::defaults());
    EXPECT_TRUE(untitled.contains(QLatin1String("<title>Tessaly Note</title>")));
    EXPECT_TRUE(untitled.contains(QLatin1String("<article><p>text</p>\n</article>")));
    EXPECT_FALSE(untitled.contains(QLatin1String("<h1>")));
}

TEST(Rendering, DarkModeWritesTheSamePage)
{
    const QString note = QStringLiteral("# H\n+ t");
    // Whole pages are compared, head included, so the flag may not alter even a style or an
    // attribute.
    EXPECT_EQ(TessalyRenderer::renderHTML(note, PrefixMapping::defaults(), std::nullopt, true),
              TessalyRenderer::renderHTML(note, PrefixMapping::defaults(), std::nullopt, false));
}

TEST(Rendering, UsesTheGivenPrefixMapping)
{
    // The two characters swap their default roles, so a renderer that ignored the mapping would
    // turn "* t" into the bullet and "+ b" into the task.
    auto mapping = PrefixMapping::fromRawValue(QStringLiteral(R"({"task":"*","bullet":"+"})"));
    // The mapping is dereferenced next, so the test has to stop here if parsing gave none.
    ASSERT_TRUE(mapping);
    EXPECT_EQ(TessalyRenderer::renderMarkdown(QStringLiteral("* t\n+ b"), *mapping).toStdString(),
              "- [ ] t\n- b\n");
}

// The renderers skip the inline formatter for text without a star, a backtick
// or a backslash; that is only sound while the formatter leaves such text as
// it is.
TEST(Rendering, TextWithoutMarkersIsWhatTheInlineFormatterMakesOfIt)
{
    // Includes near misses such as underscores and tildes, which other Markdown dialects treat as
    // markers, and a lone surrogate, built from a QChar because a literal cannot spell one. A
    // formatter that gave any of these a meaning would fail here, showing that the renderers'
    // shortcut must change with it.
    const QStringList samples = {QString(), QStringLiteral("plain words"), QStringLiteral("a_b_c __d__ ~~e~~"),
                                 QStringLiteral("<b> & \"q\" 'a'"), QStringLiteral("caf\u00e9 \U0001F600 e\u0301"),
                                 QStringLiteral("[link](http://x.y/?a=1&b=2)"), QString(QChar(0xD800)) + QLatin1String("x")};
    for (const QString &text : samples) {
        // For HTML, leaving text as it is still means escaping it, so plain escaping is the
        // yardstick; the Markdown side below must return the text unchanged.
        EXPECT_EQ(InlineFormatter::toHTML(text), htmlEscaped(text)) << text.toStdString();
        EXPECT_EQ(InlineFormatter::stripMarkers(text), text) << text.toStdString();
    }
}

} // namespace
