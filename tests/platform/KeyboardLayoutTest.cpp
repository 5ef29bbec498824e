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

// Where no X11 key code is known, a key is found from its Qt key at its US
// position; every key the US layout prints must be found where it prints.
TEST(KeyCodes, QtKeysAtTheirUsPositions)
{
    const UsKeyboardLayout us;
    int printable = 0;
    // The keypad prints some of the same characters, and the extra ISO key
    // (10) prints "<", which is Shift-comma on a US keyboard without it: the
    // other main keys are meant.
    for (const quint16 keyCode : KeyCodes::allKeyCodes()) {
        const auto character = us.character(keyCode);
        if (keyCode > 50 || keyCode == 10 || !character || character->size() != 1)
            continue;
        if (character->front() <= u' ' || character->front() > u'~')
            continue;
        ++printable;
        // Qt names a letter key by its capital.
        EXPECT_EQ(KeyCodes::fromQtKey(character->toUpper().front().unicode()), keyCode) << keyCode;
    }
    EXPECT_EQ(printable, 47);

    const std::pair<int, std::optional<quint16>> cases[] = {
        {Qt::Key_Exclam, 18},  {Qt::Key_AsciiTilde, 50}, {Qt::Key_QuoteDbl, 39}, {Qt::Key_Colon, 41},
        {Qt::Key_Underscore, 27}, {Qt::Key_Less, 43}, {Qt::Key_Return, 36},  {Qt::Key_Enter, 76},     {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48}, {Qt::Key_Up, 126},        {Qt::Key_Down, 125},     {Qt::Key_F12, 111},
        {Qt::Key_Delete, 117}, {Qt::Key_Backspace, 51},
        {Qt::Key_CapsLock, std::nullopt}, {Qt::Key_unknown, std::nullopt}, {Qt::Key_Eacute, std::nullopt},
    };
    for (const auto &[qtKey, keyCode] : cases)
        EXPECT_EQ(KeyCodes::fromQtKey(qtKey), keyCode) << qtKey;
}

TEST(KeyCodes, KeyEventsPreferThePhysicalKey)
{
    // On a French layout the key at the US position of A types Q.
    EXPECT_EQ(KeyCodes::fromKeyEvent(Qt::Key_Q, 30 + 8), quint16(0));
    // No X11 key code, or one that names no key: the Qt key decides.
    EXPECT_EQ(KeyCodes::fromKeyEvent(Qt::Key_Q, 0), quint16(12));
    EXPECT_EQ(KeyCodes::fromKeyEvent(Qt::Key_Q, 8), quint16(12));
    EXPECT_EQ(KeyCodes::fromKeyEvent(Qt::Key_Q, 0xFFFFFFFF), quint16(12));
    EXPECT_EQ(KeyCodes::fromKeyEvent(Qt::Key_CapsLock, 0), std::nullopt);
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
