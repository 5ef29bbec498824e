/*
 * Registers global hot keys and drives them with XTest key events sent over a second X connection,
 * so the manager meets them as real input. The handlers only raise a counter, which the tests read
 * after running the event loop. The tests need a running X server with the XTest extension, and
 * each unregisters the key it leaves bound.
 */
#include "capture/widgets/GlobalHotKeyManager.h"

#include "keys/KeyCombo.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace tessaly;

namespace {

// X key codes of a US layout under Xvfb.
constexpr xcb_keycode_t keyM = 58;
constexpr xcb_keycode_t keyN = 57;
constexpr xcb_keycode_t superL = 133;
constexpr xcb_keycode_t altL = 64;
constexpr xcb_keycode_t capsLock = 66;

// ⌃⌥M: control is Super here, option Alt.
const KeyCombo controlOptionM{46, KeyCombo::control | KeyCombo::option};
// The first number is KeyCombo's own key code, not an X one: 45 here is pressed as X key code 57.
const KeyCombo controlOptionN{45, KeyCombo::control | KeyCombo::option};

// Presses keys through XTest from a connection of the test's own, as
// another program would.
struct Keyboard {
    // A null display name makes xcb read the DISPLAY variable.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);

    ~Keyboard() { xcb_disconnect(connection); }

    // Presses in the given order and releases in reverse, so the modifiers are held for as long as
    // the key is. {superL, altL, keyM} sends Super, Alt, M down and then M, Alt, Super up.
    void press(std::initializer_list<xcb_keycode_t> keys)
    {
        for (xcb_keycode_t key : keys)
            xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            xcb_test_fake_input(connection, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }

    // xcb buffers requests. Asking for any reply flushes them and waits until the server has
    // handled all that came before; the reply itself is of no use and is freed.
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }
};

// Handlers run from the event loop: wait until the count settles on a
// value, or until it would have been reached.
bool reaches(const int &count, int expected)
{
    // An overshoot ends the wait but fails the comparison: with 1 expected, a count of 2 gives
    // false. A call that comes after the return goes unseen, hence the extra waits in the tests.
    return QTest::qWaitFor([&] { return count >= expected; }, 10000) && count == expected;
}

TEST(GlobalHotKeyManagerTest, TheBoundKeyTriggersItsHandlerWithOrWithoutCapsLock)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    GlobalHotKeyManager manager;
    int presses = 0;
    ASSERT_TRUE(manager.registerHotKey(AppAction::quickCapture, controlOptionM, [&] { ++presses; }));
    Keyboard keyboard;
    keyboard.press({superL, altL, keyM});
    EXPECT_TRUE(reaches(presses, 1));
    // Caps Lock stays on for the next chord and adds its bit to the modifier state. X matches a
    // grab's modifiers exactly, so a grab of Super+Alt alone would miss it.
    keyboard.press({capsLock});
    keyboard.press({superL, altL, keyM});
    // Turns the lock off again, since its state belongs to the server and would outlast this test.
    keyboard.press({capsLock});
    EXPECT_TRUE(reaches(presses, 2));
    // M alone, or with Alt only, is not the hot key.
    keyboard.press({keyM});
    keyboard.press({altL, keyM});
    QTest::qWait(100);
    EXPECT_EQ(presses, 2);
    manager.unregisterHotKey(AppAction::quickCapture);
}

TEST(GlobalHotKeyManagerTest, RegisteringAgainReplacesTheKeyWithAFreshId)
{
    GlobalHotKeyManager manager;
    int presses = 0;
    ASSERT_TRUE(manager.registerHotKey(AppAction::quickCapture, controlOptionM, [&] { ++presses; }));
    const quint32 first = manager.hotKeyId(AppAction::quickCapture);
    ASSERT_TRUE(manager.registerHotKey(AppAction::quickCapture, controlOptionN, [&] { ++presses; }));
    EXPECT_GT(manager.hotKeyId(AppAction::quickCapture), first);

    Keyboard keyboard;
    keyboard.press({superL, altL, keyM});
    keyboard.press({superL, altL, keyN});
    // Both handlers raise the same counter, so a leftover grab of M would make it 2.
    EXPECT_TRUE(reaches(presses, 1));
    QTest::qWait(100);
    EXPECT_EQ(presses, 1);

    manager.unregisterHotKey(AppAction::quickCapture);
    EXPECT_FALSE(manager.isRegistered(AppAction::quickCapture));
    ASSERT_TRUE(manager.registerHotKey(AppAction::quickCapture, controlOptionM, [&] { ++presses; }));
    // The second registration used at least first + 1, so a larger id shows that unregistering
    // does not free ids for reuse.
    EXPECT_GT(manager.hotKeyId(AppAction::quickCapture), first + 1);
    manager.unregisterHotKey(AppAction::quickCapture);
}

TEST(GlobalHotKeyManagerTest, AKeyAnotherClientHoldsOrNoKeyAtAllIsRefused)
{
    Keyboard other;
    // The other program holds Super+Alt+M (plain, without lock keys).
    xcb_generic_error_t *error = xcb_request_check(
        other.connection, xcb_grab_key_checked(other.connection, 1, other.root(), XCB_MOD_MASK_4 | XCB_MOD_MASK_1,
                                               keyM, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    GlobalHotKeyManager manager;
    QStringList messages;
    // A message handler is a plain function pointer, so its lambda cannot capture and reaches the
    // list through a static.
    static QStringList *sink = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtCriticalMsg)
                sink->push_back(message);
        });
    EXPECT_FALSE(manager.registerHotKey(AppAction::quickCapture, controlOptionM, [] {}));
    EXPECT_FALSE(manager.registerHotKey(AppAction::quickCapture, KeyCombo{0xffff, KeyCombo::control}, [] {}));
    // Restored before the checks, so that later messages no longer go to the local list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, (QStringList{"RegisterEventHotKey failed with status 10 for action quickCapture",
                                     "RegisterEventHotKey failed with status 2 for action quickCapture"}));
    EXPECT_FALSE(manager.isRegistered(AppAction::quickCapture));
}

} // namespace
