// A note's raw text as plain Markdown and as a simple HTML document.

#include "export/NoteContentConversion.h"

#include <gtest/gtest.h>

using namespace tessaly;

// Runs each raw text through both conversions, so a kind of line that is handled in one and
// forgotten in the other shows up in the same row.
TEST(NoteContentConversion, EachItemBecomesOnePieceOfMarkdownAndHTML)
{
    struct Case {
        const char *raw;
        const char *markdown;
        const char *html; // between the title and the end of the body
    };
    // A "#" heading becomes the second level, since the h1 holds the title. A lone backtick opens
    // or closes a code block, whose lines are indented by four spaces in Markdown and get one code
    // element each in HTML. The last row lists kinds of line that leave nothing in either form.
    const Case cases[] = {
        {"", "", ""},
        {"# Head\n+ Task\nplain", "## Head\n\n- [ ] Task\nplain\n\n",
         "<h2>Head</h2><p>\xe2\x98\x90 Task</p><p>plain</p>"},
        {"! Big\n? Why\n\" Said\n* one\n% two\n` x()", "> **Big**\n\n> *Why*\n\n> Said\n\n- one\n1. two\n`x()`\n",
         "<p><strong>Big</strong></p><p><em>Why</em></p><blockquote>Said</blockquote><li>one</li><li>two</li>"
         "<code>x()</code>"},
        {"`\nlet a\nlet b\n`", "    let a\n    let b\n", "<code>let a</code><code>let b</code>"},
        {"a < b & *c*\n\n", "a < b & *c*\n\n", "<p>a &lt; b &amp; <em>c</em></p>"},
        {"- done\n/ hidden\n@ media/a.png\n= 1+1\n~\n$ AAPL", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        const QString raw = QString::fromUtf8(c.raw);
        EXPECT_EQ(NoteContentConversion::noteMarkdown(raw), QString::fromUtf8(c.markdown));
        EXPECT_EQ(NoteContentConversion::noteHTML(raw, QStringLiteral("T")),
                  QStringLiteral("<html><body><h1>T</h1>") + QString::fromUtf8(c.html)
                      + QStringLiteral("</body></html>"));
    }
}

TEST(NoteContentConversion, TheTitleIsEscapedLikeTheContent)
{
    // The title holds a quotation mark as well, which must come out as &quot;. Unescaped, its tag
    // would become part of the page.
    EXPECT_EQ(NoteContentConversion::noteHTML(QStringLiteral("<b>&"), QStringLiteral("<script>R&D\"")),
              QStringLiteral("<html><body><h1>&lt;script&gt;R&amp;D&quot;</h1><p>&lt;b&gt;&amp;</p></body></html>"));
}
