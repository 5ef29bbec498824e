#include "chrome/PlainToolTip.h"

#include <QLabel>
#include <QToolTip>

#include "ShownText.h"

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::shownText;

namespace {

// A tip shows its text as written, whatever markup the text holds; a text
// Qt would show as plain anyway is left as it is.
TEST(PlainToolTipTest, ShowsTheTextAsWritten)
{
    const struct {
        const char *text;
        bool unchanged;
    } cases[] = {
        {"Not reloaded: <img src=bomb.svg>.tessaly is not UTF-8 text", false},
        {"<b>x</b>", false},
        {"<font color=red>Plan</font>  and  more", false},
        {"<i>two</i> lines\n<b>second</b> & \"third\"", false},
        // Qt looks for markup on the first line only.
        {"Plan\n<b>x</b>", true},
        {"Plan & more <3", true},
        // Qt reads an escaped "<" before any tag as markup too.
        {"a &lt;b&gt; c", false},
        {"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString tip = PlainToolTip::text(text);
        EXPECT_EQ(shownText(tip), text) << tip.toStdString();
        EXPECT_EQ(tip == text, c.unchanged);
    }
}

} // namespace
