// Finding right-to-left letters: only strong right-to-left characters count,
// wherever they stand, in either plane.

#include "editor/WritingDirection.h"

#include <QString>

#include <gtest/gtest.h>

using namespace tessaly;

TEST(WritingDirection, FindsStrongRightToLeftLettersOnly)
{
    struct Case {
        const char16_t *text;
        bool rightToLeft;
    };
    const Case cases[] = {
        {u"", false},
        {u"+ a task\n# Heading", false},
        {u"caf\u00e9 \u00fcber \u4e2d\u6587 \u0416", false},
        // Arabic-Indic digits and the directional embeddings are no letters.
        {u"= \u0661\u0662\u0663 \u202b\u202e", false},
        {u"+ \u05e9\u05dc\u05d5\u05dd", true},             // Hebrew
        {u"plain line\n- \u0645\u0647\u0645\u0629", true}, // Arabic, on a later line
        {u"\u200f", true},                                 // the right-to-left mark
        {u"\U00010900 Phoenician", true},                  // beyond the first plane
        {u"\U0001F600 \U00020000", false},                 // an emoji and a CJK ideograph
        // Eight units at a time: letters at the end of a run and of the text.
        {u"0123456789abcdef\u05d0", true},
        {u"0123456\u05d0", true},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(WritingDirection::hasRightToLeft(text), c.rightToLeft);
    }
}
