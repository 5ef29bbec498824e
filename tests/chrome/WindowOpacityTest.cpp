/*
 * Checks how a stored number becomes a window opacity, first through the conversion alone and then
 * on a shown widget, whose opacity must follow each later change of the setting with no further
 * call.
 */
#include "chrome/WindowOpacity.h"

#include "platform/Settings.h"

#include <QWidget>

#include "tests/support/TempSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly;

namespace {

using WindowOpacityTest = test::TempSettingsTest;

TEST_F(WindowOpacityTest, StoredValueToOpacity)
{
    EXPECT_EQ(WindowOpacity::fromStored(*settings), 1.0);
    // Results stay between 0.5 and 1.0: 0.2, 0.0 and -1.0 give 0.5, and 1.5 gives 1.0.
    const std::pair<double, double> numbers[] = {{1.0, 1.0}, {0.85, 0.85}, {0.5, 0.5}, {0.2, 0.5},
                                                 {0.0, 0.5}, {-1.0, 0.5}, {1.5, 1.0}};
    for (const auto &[stored, opacity] : numbers) {
        settings->setNumber(WindowOpacity::settingsKey, stored);
        EXPECT_EQ(WindowOpacity::fromStored(*settings), opacity) << stored;
    }
    // Text under the key does not count as a number, even when it reads as one, so the result is
    // 1.0, as with nothing stored.
    settings->setString(WindowOpacity::settingsKey, QStringLiteral("0.6"));
    EXPECT_EQ(WindowOpacity::fromStored(*settings), 1.0);
}

TEST_F(WindowOpacityTest, WindowFollowsTheSetting)
{
    settings->setNumber(WindowOpacity::settingsKey, 0.85);
    QWidget window;
    new WindowOpacity(&window, *settings);
    window.show();
    // Qt keeps a window's opacity in 256 steps.
    EXPECT_NEAR(window.windowOpacity(), 0.85, 1.0 / 255);
    settings->setNumber(WindowOpacity::settingsKey, 0.6);
    EXPECT_NEAR(window.windowOpacity(), 0.6, 1.0 / 255);
    settings->setNumber(WindowOpacity::settingsKey, 1.0);
    EXPECT_EQ(window.windowOpacity(), 1.0);
}

} // namespace
