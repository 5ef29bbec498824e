/*
 * Checks where a search lands from a given selection in either direction, and that replacing every
 * match gives one edit, or nothing without a match.
 */
#include "editor/TextSearch.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(TextSearch, FindsForwardAndBackwardIgnoringCaseAndWrapsOnce)
{
    // Matches start at 0, 4 and 8; forward goes on from the selection's end, backward from before
    // its start.
    const QString text = QStringLiteral("Cat cat CAT dog");
    const QString cat = QStringLiteral("cat");
    EXPECT_EQ(TextSearch::find(text, cat, {0, 0}, false), (TextRange{0, 3}));
    EXPECT_EQ(TextSearch::find(text, cat, {0, 3}, false), (TextRange{4, 3}));
    EXPECT_EQ(TextSearch::find(text, cat, {8, 3}, false), (TextRange{0, 3})); // wraps
    EXPECT_EQ(TextSearch::find(text, cat, {8, 3}, true), (TextRange{4, 3}));
    EXPECT_EQ(TextSearch::find(text, cat, {0, 3}, true), (TextRange{8, 3})); // wraps
    EXPECT_EQ(TextSearch::find(text, QStringLiteral("bird"), {0, 0}, false), std::nullopt);
    EXPECT_EQ(TextSearch::find(text, QString(), {0, 0}, false), std::nullopt);
}

TEST(TextSearch, ReplaceAllIsOneEditCoveringEveryMatch)
{
    // Matches do not overlap: 0 and 4 are taken, and the third a of the run, at 6, stays.
    const QString text = QStringLiteral("aa\r\naaa 😀a");
    const auto edit = TextSearch::replaceAll(text, QStringLiteral("aa"), QStringLiteral("b"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->appliedTo(text), QStringLiteral("b\r\nba 😀a"));
    EXPECT_EQ(edit->range, (TextRange{0, 6}));
    // The last b, at its position in the new text.
    EXPECT_EQ(edit->selection, (TextRange{3, 1}));
    EXPECT_EQ(TextSearch::replaceAll(text, QStringLiteral("zz"), QStringLiteral("b")), std::nullopt);
}
