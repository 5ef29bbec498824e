/*
 * Drives a WindowFlash with no window around it and reads its signals through QSignalSpy.
 * flash(true) must carry the success colour and flash(false) the failure colour as they are set at
 * that call, and a setter must signal only when the value differs.
 */
#include "shell/WindowFlash.h"

#include "TessalyCore/SystemColors.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(WindowFlashTest, FlashesInGreenAndRedUntilTheThemeGivesItsColours)
{
    WindowFlash flash;
    QSignalSpy requests(&flash, &WindowFlash::flashRequested);
    flash.flash(true);
    flash.flash(false);
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(0).at(0).value<RgbaColor>(), SystemColors::color(SystemColors::green, false));
    EXPECT_EQ(requests.at(1).at(0).value<RgbaColor>(), SystemColors::color(SystemColors::red, false));

    const RgbaColor copyFlash{10, 20, 30, 1.0};
    const RgbaColor mathError{200, 0, 0, 1.0};
    flash.setSuccessColor(copyFlash);
    flash.setFailureColor(mathError);
    // The calls now run failure first, so the spy's records 2 and 3, after the two from before,
    // hold mathError and then copyFlash.
    flash.flash(false);
    flash.flash(true);
    EXPECT_EQ(requests.at(2).at(0).value<RgbaColor>(), mathError);
    EXPECT_EQ(requests.at(3).at(0).value<RgbaColor>(), copyFlash);
}

TEST(WindowFlashTest, AssigningTheSameColourSignalsNothing)
{
    WindowFlash flash;
    QSignalSpy success(&flash, &WindowFlash::successColorChanged);
    QSignalSpy failure(&flash, &WindowFlash::failureColorChanged);
    flash.setSuccessColor(WindowFlash::defaultSuccessColor());
    flash.setFailureColor(WindowFlash::defaultFailureColor());
    EXPECT_EQ(success.count(), 0);
    EXPECT_EQ(failure.count(), 0);
    // A change of alpha alone counts as a new colour; the repeated {1, 2, 3} does not, so both
    // counts end at 1.
    flash.setSuccessColor(WindowFlash::defaultSuccessColor().withAlpha(0.5));
    flash.setFailureColor(RgbaColor{1, 2, 3, 1.0});
    flash.setFailureColor(RgbaColor{1, 2, 3, 1.0});
    EXPECT_EQ(success.count(), 1);
    EXPECT_EQ(failure.count(), 1);
}

} // namespace
