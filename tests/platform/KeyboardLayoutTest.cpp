#include "platform/KeyCodes.h"
#include "platform/UsKeyboardLayout.h"
#include "platform/XkbKeyboardLayout.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(KeyCodes, PositionsMapBothWays)
{
    const std::pair<quint16, int> anchors[] = {
        {0, 30},   // A
        {46, 50},  // M
        {43, 51},  // comma
        {51, 14},  // Delete is backspace
        {117, 111}, // forward delete
        {36, 28},  // Return
        {10, 86},  // the extra ISO key beside left Shift
        {50, 41},  // grave
        {123, 105}, // left arrow
        {122, 59}, // F1
        {55, 125}, // command is the Super key
    };
    for (const auto &[keyCode, evdev] : anchors) {
        EXPECT_EQ(KeyCodes::evdevCode(keyCode), evdev) << keyCode;
        EXPECT_EQ(KeyCodes::x11KeyCode(keyCode), evdev + 8) << keyCode;
    }
    for (const quint16 keyCode : KeyCodes::allKeyCodes()) {
        const auto evdev = KeyCodes::evdevCode(keyCode);
        ASSERT_TRUE(evdev) << keyCode;
        EXPECT_EQ(KeyCodes::fromEvdevCode(*evdev), keyCode);
        EXPECT_EQ(KeyCodes::fromX11KeyCode(*evdev + 8), keyCode);
    }
    for (const quint16 unused : {52, 63, 66, 68, 70, 77, 108, 112, 127, 128, 65535})
        EXPECT_EQ(KeyCodes::evdevCode(unused), std::nullopt) << unused;
    EXPECT_EQ(KeyCodes::fromEvdevCode(0), std::nullopt);
    EXPECT_EQ(KeyCodes::allKeyCodes().size(), 119);
}

// The built-in US table must answer exactly like xkb's own "us" layout for
// every key, which also checks the position table against xkb's key names.
TEST(KeyboardLayout, BuiltInUsTableAgreesWithXkb)
{
    const auto xkbUs = XkbKeyboardLayout::fromNames("us");
    // xkb-data is installed by scripts/install-deps.sh.
    ASSERT_TRUE(xkbUs) << "no xkb layout data";
    const UsKeyboardLayout builtIn;
    int characters = 0;
    for (const quint16 keyCode : KeyCodes::allKeyCodes()) {
        EXPECT_EQ(builtIn.character(keyCode), xkbUs->character(keyCode)) << keyCode;
        characters += builtIn.character(keyCode).has_value();
    }
    EXPECT_EQ(characters, 61);
    EXPECT_EQ(builtIn.character(0), "a");
    EXPECT_EQ(builtIn.character(53), "\x1b");
    EXPECT_EQ(builtIn.character(96), std::nullopt); // F5
}

TEST(KeyboardLayout, XkbLayoutsByName)
{
    const auto french = XkbKeyboardLayout::fromNames("fr");
    const auto german = XkbKeyboardLayout::fromNames("de");
    ASSERT_TRUE(french && german) << "no xkb layout data";
    EXPECT_EQ(french->character(0), "q");
    EXPECT_EQ(french->character(12), "a");
    EXPECT_EQ(french->character(46), ",");
    // A dead key shows its accent.
    EXPECT_EQ(french->character(33), "^");
    EXPECT_EQ(german->character(6), "y");
    EXPECT_EQ(german->character(27), QString::fromUtf16(u"\u00df"));
    EXPECT_EQ(german->character(24), QString::fromUtf16(u"\u00b4"));
    EXPECT_EQ(french->character(52), std::nullopt); // names no key
    EXPECT_EQ(XkbKeyboardLayout::fromNames("no-such-layout"), nullptr);
}

TEST(KeyboardLayout, ApplicationWithoutX11UsesTheUsTable)
{
    // Tests run on the offscreen platform.
    EXPECT_EQ(KeyboardLayout::current().character(0), "a");
    EXPECT_EQ(KeyboardLayout::current().character(41), ";");
}

} // namespace
