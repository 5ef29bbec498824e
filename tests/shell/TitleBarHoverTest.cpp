/*
 * Checks when the pointer in a window's top left corner counts as hovering. A move into the zone
 * of the active window starts a delayed reveal, while leaving the zone or losing the active state
 * ends it at once.
 */
#include "shell/TitleBarHover.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(TitleBarHoverTest, TheZoneIsTheTopLeftCornerWithItsLimitsOutside)
{
    // Zero belongs to the zone, but 100 across and 38 down do not: 99.9 is inside and 100 is
    // outside.
    const struct {
        QPointF pos;
        bool inside;
    } cases[] = {
        {{0, 0}, true},       {{99.9, 37.9}, true}, {{100, 10}, false}, {{10, 38}, false},
        {{-1, 10}, false},    {{10, -1}, false},    {{50, 200}, false}, {{400, 5}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TitleBarHover::inZone(c.pos), c.inside) << c.pos.x() << "," << c.pos.y();
}

TEST(TitleBarHoverTest, RevealsAfterTheDelayOnlyInTheActiveWindow)
{
    TitleBarHover hover(0.01);
    QSignalSpy changes(&hover, &TitleBarHover::hoveringChanged);

    // The second argument tells whether the window is active.
    hover.pointerMoved({20, 10}, false);
    EXPECT_FALSE(hover.isRevealPending());

    hover.pointerMoved({20, 10}, true);
    EXPECT_TRUE(hover.isRevealPending());
    EXPECT_FALSE(hover.isHovering());
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_TRUE(hover.isHovering());
    EXPECT_EQ(changes.takeFirst().at(0).toBool(), true);

    // Resting in the corner neither restarts a reveal nor tells again.
    hover.pointerMoved({21, 11}, true);
    EXPECT_FALSE(hover.isRevealPending());

    // Another window becoming active hides the buttons at once.
    hover.pointerMoved({21, 11}, false);
    EXPECT_FALSE(hover.isHovering());
    // Checked without waiting, because hiding has no delay.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toBool(), false);
}

TEST(TitleBarHoverTest, LeavingBeforeTheDelayCancelsTheReveal)
{
    // A delay this long cannot run out during the test.
    TitleBarHover hover(60);
    QSignalSpy changes(&hover, &TitleBarHover::hoveringChanged);
    hover.pointerMoved({20, 10}, true);
    ASSERT_TRUE(hover.isRevealPending());
    // 38 is the first height outside the zone.
    hover.pointerMoved({20, 38}, true);
    EXPECT_FALSE(hover.isRevealPending());
    EXPECT_FALSE(hover.isHovering());
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
