/*
 * Checks the shortcut recorder as a small state machine. A click starts recording, and then a key
 * press is accepted, cleared or refused; presses outside recording are ignored. Accepting or
 * clearing ends the recording and emits recorded, while a refusal beeps and keeps waiting. Losing
 * focus ends it silently, and a combo set from outside during recording is dropped.
 */
#include "settings/ShortcutRecorderModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using Result = ShortcutRecorderModel::KeyResult;

TEST(ShortcutRecorderModelTest, AcceptanceTable)
{
    struct Case {
        std::optional<quint16> keyCode;
        quint32 modifiers;
        Result result;
    };
    // With no modifiers, codes 96, 111, 122, 123 and 127 pass, while 112, 118 and 120 between them
    // fail, so the accepted codes don't form one unbroken run. A modifier lets an otherwise
    // refused key through, and turns Escape from a clear into an ordinary shortcut.
    const Case cases[] = {
        {0, 0, Result::refused},                         // A alone
        {0, KeyCombo::command, Result::accepted},        // Ctrl+A
        {96, 0, Result::accepted},                       // F5
        {111, 0, Result::accepted},                      // F12
        {95, 0, Result::refused},                        // just below the function keys
        {112, 0, Result::refused},                       // just above them
        {120, 0, Result::refused},                       // F2
        {118, 0, Result::refused},                       // F4
        {122, 0, Result::accepted},                      // F1
        {123, 0, Result::accepted},                      // left arrow
        {127, 0, Result::accepted},                      // up... the last accepted code
        {128, 0, Result::refused},
        {36, 0, Result::refused},                        // Return
        {48, KeyCombo::shift, Result::accepted},         // Shift+Tab
        {53, 0, Result::cleared},                        // Escape
        {53, KeyCombo::command, Result::accepted},       // Ctrl+Escape
        {std::nullopt, KeyCombo::command, Result::refused}, // a key with no stored code
    };
    for (const Case &c : cases) {
        // A failing row is named by its key code, with -1 for the row that has none.
        SCOPED_TRACE(c.keyCode ? int(*c.keyCode) : -1);
        ShortcutRecorderModel model;
        // The model starts with a combo that no row uses, so a refusal, which keeps it, can be
        // told from a clear, which removes it.
        model.setKeyCombo(KeyCombo{45, KeyCombo::command});
        QSignalSpy recorded(&model, &ShortcutRecorderModel::recorded);
        QSignalSpy beeps(&model, &ShortcutRecorderModel::beep);
        // The model isn't recording yet, so the press must do nothing. The spies already listen,
        // and the counts below would show a stray beep or signal from it.
        EXPECT_EQ(model.pressKey(c.keyCode, c.modifiers), Result::ignored);
        model.click();
        EXPECT_EQ(model.displayText(), QStringLiteral("Press shortcut\u2026"));
        EXPECT_EQ(model.pressKey(c.keyCode, c.modifiers), c.result);
        EXPECT_EQ(beeps.size(), c.result == Result::refused ? 1 : 0);
        EXPECT_EQ(model.isRecording(), c.result == Result::refused);
        if (c.result == Result::accepted) {
            ASSERT_EQ(recorded.size(), 1);
            // The only row without a key code is refused, so the optional holds a value here.
            EXPECT_EQ(model.keyCombo(), (KeyCombo{*c.keyCode, c.modifiers}));
        } else if (c.result == Result::cleared) {
            // Clearing is reported by the same signal as a new shortcut; listeners see the
            // difference in the empty combo.
            ASSERT_EQ(recorded.size(), 1);
            EXPECT_FALSE(model.keyCombo().has_value());
            EXPECT_EQ(model.displayText(), QStringLiteral("None"));
        } else {
            EXPECT_TRUE(recorded.isEmpty());
            EXPECT_EQ(model.keyCombo(), (KeyCombo{45, KeyCombo::command}));
        }
    }
}

TEST(ShortcutRecorderModelTest, FocusLossAndUpdatesWhileRecordingChangeNothing)
{
    ShortcutRecorderModel model;
    const KeyCombo quickCapture{46, KeyCombo::control | KeyCombo::option};
    model.setKeyCombo(quickCapture);
    // KeyCombo::control is shown as Super and KeyCombo::option as Alt, so the constants' names
    // don't match the displayed key names.
    EXPECT_EQ(model.accessibleLabel(), QStringLiteral("Shortcut: Super+Alt+M"));
    EXPECT_EQ(model.accessibleValue(), QStringLiteral("Super+Alt+M"));
    QSignalSpy recorded(&model, &ShortcutRecorderModel::recorded);
    model.click();
    EXPECT_EQ(model.accessibleLabel(), QStringLiteral("Recording shortcut"));
    // The first attempt to clear the combo comes during recording and is ignored. The same call
    // after focusLost() takes effect, which shows that only the recording state held it back.
    model.setKeyCombo(std::nullopt);
    EXPECT_EQ(model.keyCombo(), quickCapture);
    model.focusLost();
    EXPECT_FALSE(model.isRecording());
    // Giving up by losing focus is not a result, so listeners must not be told of a new shortcut.
    EXPECT_TRUE(recorded.isEmpty());
    model.setKeyCombo(std::nullopt);
    EXPECT_EQ(model.accessibleLabel(), QStringLiteral("Record shortcut"));
    EXPECT_EQ(model.accessibleValue(), QStringLiteral("None"));
    EXPECT_TRUE(ShortcutRecorderModel::isModifierKey(Qt::Key_Shift));
    EXPECT_FALSE(ShortcutRecorderModel::isModifierKey(Qt::Key_A));
}

} // namespace
