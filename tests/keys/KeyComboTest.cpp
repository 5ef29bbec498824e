/*
 * Checks how a key combination, a key code with a modifier mask, becomes display text, a key
 * equivalent, Qt modifiers and JSON, and how it is read back from JSON and key events. Printing
 * keys are named by the current KeyboardLayout, which LayoutScope sets for all of KeyCombo during
 * a test; special keys such as the arrows need no layout. A test declares its layout before the
 * scope, so that the layout is destroyed after the scope has let go of it.
 */
#include "keys/KeyCombo.h"

#include "platform/UsKeyboardLayout.h"
#include "platform/XkbKeyboardLayout.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Makes KeyCombo read a given layout for the length of a scope.
class LayoutScope {
public:
    // Only the address is handed over, so the layout must outlive the scope.
    explicit LayoutScope(const KeyboardLayout &layout) { KeyboardLayout::setCurrentForTesting(&layout); }
    // This sets null, not the layout in force before, so scopes must follow one another rather
    // than nest.
    ~LayoutScope() { KeyboardLayout::setCurrentForTesting(nullptr); }
};

// A layout that prints what the test says, on any key.
class FixedLayout : public KeyboardLayout {
public:
    std::optional<QString> character(quint16) const override { return text; }
    // Unset at first, which stands for a layout that names no key. It is read at each call, so a
    // test can change it while the scope is active.
    std::optional<QString> text;
};

TEST(KeyCombo, DisplayStringOnAUsLayout)
{
    const UsKeyboardLayout us;
    LayoutScope scope(us);
    // The mask is a sum of bits: 0x100 Ctrl, 0x200 Shift, 0x800 Alt, 0x1000 Super. So 0x1800 reads
    // "Super+Alt". A key without a name, like 105, falls back to "Key" and its code.
    const std::tuple<quint16, quint32, const char16_t *> cases[] = {
        {46, 0x1800, u"Super+Alt+M"}, {51, 0x100, u"Ctrl+Backspace"}, {24, 0x900, u"Ctrl+Alt+="},
        {122, 0, u"F1"},              {0, 0x100, u"Ctrl+A"},          {53, 0x100, u"Ctrl+Esc"},
        {49, 0, u"Space"},            {1, 0x300, u"Ctrl+Shift+S"},    {43, 0x100, u"Ctrl+,"},
        {105, 0, u"Key105"},          {123, 0x1000, u"Super+Left"},   {111, 0x200, u"Shift+F12"},
        {36, 0x100, u"Ctrl+Return"},  {48, 0, u"Tab"},                {116, 0, u"PgUp"},
        // The modifiers keep their order whatever order the bits were set in.
        {12, 0x1b00, u"Super+Ctrl+Alt+Shift+Q"},
    };
    for (const auto &[keyCode, modifiers, expected] : cases)
        EXPECT_EQ(KeyCombo({keyCode, modifiers}).displayString(), QString::fromUtf16(expected))
            << keyCode << " " << modifiers;
}

TEST(KeyCombo, NamesFollowTheLayoutInForce)
{
    const auto french = XkbKeyboardLayout::fromNames("fr");
    // xkb-data is installed by scripts/install-deps.sh.
    ASSERT_TRUE(french) << "no xkb layout data";
    {
        LayoutScope scope(*french);
        // The code stands for a place on the keyboard: key 0 prints A on the US layout and Q on
        // the French one.
        EXPECT_EQ(KeyCombo({0, 0x100}).displayString(), QStringLiteral("Ctrl+Q"));
        EXPECT_EQ(KeyCombo({0, 0x100}).keyEquivalent(), "q");
    }
    FixedLayout fixed;
    LayoutScope scope(fixed);
    fixed.text = QStringLiteral("ß");
    EXPECT_EQ(KeyCombo::keyName(27), QStringLiteral("SS")); // upper-cased as text
    // The equivalent keeps the layout's own character; only the display name is upper-cased.
    EXPECT_EQ(KeyCombo({27, 0}).keyEquivalent(), QStringLiteral("ß"));
    // Asked again at every call: nothing is kept from the last answer.
    fixed.text = QStringLiteral("ü");
    EXPECT_EQ(KeyCombo::keyName(27), QStringLiteral("Ü"));
}

TEST(KeyCombo, KeysTheLayoutCannotName)
{
    FixedLayout nothing;
    LayoutScope scope(nothing);
    EXPECT_EQ(KeyCombo({0, 0x100}).displayString(), QStringLiteral("Ctrl+Key0"));
    EXPECT_EQ(KeyCombo({0, 0}).keyEquivalent(), std::nullopt);
    // Special keys need no layout.
    EXPECT_EQ(KeyCombo({123, 0}).keyEquivalent(), QString(QChar(0xF702)));
    EXPECT_EQ(KeyCombo({36, 0x100}).keyEquivalent(), QStringLiteral("\r"));
    EXPECT_EQ(KeyCombo({51, 0}).keyEquivalent(), QStringLiteral("\b"));
    EXPECT_EQ(KeyCombo({126, 0}).displayString(), QStringLiteral("Up"));
    // A layout answering with an empty text gives no equivalent either.
    nothing.text = QString();
    // Assigning QString() leaves the optional holding a value, so this is a different path from
    // the unset text at the top.
    EXPECT_EQ(KeyCombo({0, 0}).keyEquivalent(), std::nullopt);
}

TEST(KeyCombo, KeyEquivalentIsTheLayoutCharacterAsPrinted)
{
    const UsKeyboardLayout us;
    LayoutScope scope(us);
    EXPECT_EQ(KeyCombo({0, 0x100}).keyEquivalent(), "a");
    EXPECT_EQ(KeyCombo({44, 0x100}).keyEquivalent(), "/");
    EXPECT_EQ(KeyCombo({122, 0}).keyEquivalent(), std::nullopt); // F1: a name, no character
}

TEST(KeyCombo, ModifierMasksFromQtAndBack)
{
    // Command is Ctrl, control is Meta, option is Alt, as Qt maps them on the
    // desktop the stored masks come from.
    const std::pair<Qt::KeyboardModifiers, quint32> cases[] = {
        {Qt::ControlModifier, 0x100},
        {Qt::ShiftModifier, 0x200},
        {Qt::AltModifier, 0x800},
        {Qt::MetaModifier, 0x1000},
        {Qt::ControlModifier | Qt::AltModifier, 0x900},
        {Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, 0x1b00},
        {Qt::NoModifier, 0},
    };
    // Each pair is checked in both directions, so a bit mapped one way only would fail.
    for (const auto &[qt, mask] : cases) {
        EXPECT_EQ(KeyCombo::carbonModifiers(qt), mask);
        EXPECT_EQ(KeyCombo::qtModifiers(mask), qt);
    }
    // Keypad and group-switch flags have no bit in the mask and are dropped, leaving Shift alone.
    EXPECT_EQ(KeyCombo::carbonModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier | Qt::ShiftModifier), 0x200u);
}

TEST(KeyCombo, FromKeyEvents)
{
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // With a native code of 0 the Qt key decides, and D is key 2. The call after it passes 40,
    // which is Linux key code 32 (the D key) plus the X11 offset of 8, and that wins over
    // Qt::Key_E.
    EXPECT_EQ(KeyCombo::fromKeyEvent(Qt::Key_D, 0, ctrlShift), (KeyCombo{2, 0x300}));
    // The X11 key code names the physical key whatever the layout types.
    EXPECT_EQ(KeyCombo::fromKeyEvent(Qt::Key_E, 32 + 8, ctrlShift), (KeyCombo{2, 0x300}));
    // The keypad's Enter keeps a code of its own, 76, apart from Return's 36.
    EXPECT_EQ(KeyCombo::fromKeyEvent(Qt::Key_Enter, 0, Qt::KeypadModifier), (KeyCombo{76, 0}));
    EXPECT_EQ(KeyCombo::fromKeyEvent(Qt::Key_Up, 0, Qt::AltModifier | Qt::MetaModifier), (KeyCombo{126, 0x1800}));
    EXPECT_EQ(KeyCombo::fromKeyEvent(Qt::Key_CapsLock, 0, Qt::ControlModifier), std::nullopt);
}

TEST(KeyCombo, JsonRoundTrip)
{
    const auto combo = KeyCombo::fromJson(QJsonDocument::fromJson(R"({"modifiers":768,"keyCode":1})").object());
    ASSERT_TRUE(combo);
    EXPECT_EQ(*combo, (KeyCombo{1, 768}));
    const UsKeyboardLayout us;
    LayoutScope scope(us);
    EXPECT_EQ(combo->displayString(), QStringLiteral("Ctrl+Shift+S"));
    EXPECT_EQ(combo->toJsonText(), R"({"keyCode":1,"modifiers":768})");
    EXPECT_EQ(KeyCombo::fromJson(combo->toJson()), combo);
    // These are the largest values of quint16 and quint32. Decoding keeps unknown modifier bits as
    // they are; the failure cases below go one past each limit.
    EXPECT_EQ(KeyCombo::fromJson(QJsonDocument::fromJson(R"({"keyCode":65535,"modifiers":4294967295})").object()),
              (KeyCombo{65535, 4294967295u}));
}

TEST(KeyCombo, JsonDecodingFailures)
{
    // A plain narrowing cast would turn 65536 into 0, which is a real key, and 4294967296 into an
    // empty mask, so out-of-range numbers have to be refused before converting.
    const char *cases[] = {
        R"({"keyCode":1})",
        R"({"modifiers":256})",
        R"({"keyCode":"1","modifiers":256})",
        R"({"keyCode":1,"modifiers":null})",
        R"({"keyCode":-1,"modifiers":256})",
        R"({"keyCode":65536,"modifiers":256})",
        R"({"keyCode":1.5,"modifiers":256})",
        R"({"keyCode":1,"modifiers":4294967296})",
    };
    for (const char *json : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy the
        // check.
        QString error;
        EXPECT_EQ(KeyCombo::fromJson(QJsonDocument::fromJson(json).object(), &error), std::nullopt) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
    QString error;
    EXPECT_EQ(KeyCombo::fromJson(QJsonValue(46), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
