#include "editor/AppliedLineStyles.h"

#include "LineStylePrinting.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

LineStyle styled(int length, ThemeRoles::Role role = ThemeRoles::editorText)
{
    LineStyle style;
    style.length = length;
    style.role = role;
    return style;
}

} // namespace

// The record shares the styles it was given rather than copying a long
// note's list, and an edit of the record afterwards never reaches the
// caller's list through that sharing.
TEST(AppliedLineStylesTest, AppliedStylesAreSharedNotCopiedAndEditsStayInTheRecord)
{
    AppliedLineStyles applied;
    const QList<LineStyle> original{styled(3), {}, styled(5)};
    QList<LineStyle> styles = original;
    styles.detach();
    EXPECT_EQ(applied.apply(styles), (QList<int>{0, 1, 2})); // all unknown at first
    EXPECT_FALSE(styles.isDetached());
    EXPECT_EQ(applied.apply(styles), QList<int>());

    // An edit inside line 1 makes it unknown in the record only.
    applied.replaceLines(1, 1, 1);
    EXPECT_EQ(styles, original);
    styles.detach();
    EXPECT_EQ(applied.apply(styles, 1, 2), QList<int>{1});
    // Every line known again: shared again.
    EXPECT_FALSE(styles.isDetached());

    // A pass with a new style for line 2 only answers line 2.
    QList<LineStyle> next = styles;
    next[2] = styled(5, ThemeRoles::heading);
    EXPECT_EQ(applied.apply(next), QList<int>{2});
    EXPECT_EQ(styles.at(2), styled(5));

    // Lines added at the end are unknown; lines removed drop out.
    next.append(styled(1));
    EXPECT_EQ(applied.apply(next), QList<int>{3});
    next.resize(2);
    EXPECT_EQ(applied.apply(next), QList<int>());
    EXPECT_EQ(applied.lineCount(), 2);
}
