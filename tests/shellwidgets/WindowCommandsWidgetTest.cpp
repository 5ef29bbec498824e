/*
 * Drives the assembled window through its in-place settings view and its keyboard commands, and
 * checks what can be seen from outside: visibility, focus, the selected note and the stored rows.
 * The fixture shortens the view's toolbar delays and feeds it made-up pointer events, so hovering
 * needs no real pointer. Tests about the settings open them through the controller, mostly by way
 * of a helper that also waits for the toolbar to go. The last two tests leave the settings view
 * aside: one sends the delete key with and without editor focus, the other compares default
 * shortcuts with the editor's text keys.
 */
#include "shell/widgets/InlineSettingsView.h"

#include "AssembledWindowTest.h"

#include "editor/EditorKeyCommands.h"
#include "keys/AppAction.h"
#include "keys/ShortcutStore.h"
#include "settings/widgets/KeyRecorderView.h"
#include "settings/widgets/SettingsPanel.h"
#include "settings/widgets/ShortcutsSettingsPanel.h"

#include "browser/NoteListViewModel.h"
#include "chrome/TintedCard.h"
#include "platform/DesktopAppearance.h"
#include "platform/KeyboardLayout.h"
#include "platform/UsKeyboardLayout.h"
#include "shell/AppCommands.h"
#include "shell/widgets/SplitPaneView.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "TimerWait.h"

#include <chrono>

using namespace tessaly;
using namespace std::chrono_literals;

namespace {

class WindowCommandsWidgetTest : public test::AssembledWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the lines after it already use the window, and view()
        // reaches through it.
        AssembledWindowTest::SetUp();
        window->resize(800, 600);
        view().setDelays(20, 40);
    }

    InlineSettingsView &view() { return window->settingsView(); }
    void moveTo(int y)
    {
        // y is in the view's own coordinates, and the global position is derived from it so that
        // both name the same point. sendEvent delivers before returning, so the view has handled
        // the move when moveTo ends.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, y), view().mapToGlobal(QPointF(100, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view(), &move);
    }
    void leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&view(), &leave);
    }
    // Opens the settings and waits for the first toolbar to go.
    void openSettings()
    {
        controller().openSettings();
        ASSERT_TRUE(view().isVisible());
        // Waiting for the toolbar to go gives the hover test a hidden one to start from. The 10000
        // ms is only an upper limit, as qWaitFor returns once the condition holds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view().isToolbarShown(); }, 10000));
    }

};

} // namespace

TEST_F(WindowCommandsWidgetTest, SettingsTakeThePanesPlaceAndTheCloseButtonGivesThemBack)
{
    // The spy is connected before the opening so that it catches the first showing too: one signal
    // for shown and one for hidden make the count of 2 below.
    QSignalSpy toolbar(&view(), &InlineSettingsView::toolbarShownChanged);
    controller().openSettings();
    EXPECT_TRUE(view().isVisible());
    EXPECT_FALSE(window->splitPane().isVisible());
    // Shown at once, gone after the first delay with the pointer elsewhere.
    EXPECT_TRUE(view().isToolbarShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view().isToolbarShown(); }, 10000));
    EXPECT_EQ(toolbar.count(), 2);
    EXPECT_EQ(view().panel()->geometry().top(), InlineSettingsView::topMargin);

    EXPECT_EQ(view().closeButton().toolTip(), QStringLiteral("Close Settings"));
    EXPECT_EQ(view().closeButton().accessibleName(), QStringLiteral("Close Settings"));
    view().closeButton().click();
    EXPECT_FALSE(controller().isShowingSettings());
    EXPECT_FALSE(view().isVisible());
    EXPECT_TRUE(window->splitPane().isVisible());
}

TEST_F(WindowCommandsWidgetTest, TheToolbarShowsOnlyAfterThePointerRestsInTheBottomStrip)
{
    openSettings();
    const int height = view().height();

    moveTo(height - InlineSettingsView::hoverZoneHeight); // the boundary is outside
    // A toolbar that stays away can only be proved by waiting longer than its delay: 80 ms against
    // the 20 set in SetUp.
    ASSERT_TRUE(test::waitPastTimersDueWithin(80ms));
    EXPECT_FALSE(view().isToolbarShown());

    // In and out before the delay: nothing. The event loop does not run in
    // between, so the delay cannot end there however busy the machine is.
    view().setDelays(200, 40);
    moveTo(height - 10);
    moveTo(10);
    // 300 ms outlasts the 200 set above, so a delay still running after the pointer left the strip
    // would show the toolbar here.
    ASSERT_TRUE(test::waitPastTimersDueWithin(300ms));
    EXPECT_FALSE(view().isToolbarShown());

    view().setDelays(20, 40);
    moveTo(height - 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().isToolbarShown(); }, 10000));
    leave();
    // Checked without running the event loop in between: leaving hides the toolbar at once, not
    // after a delay.
    EXPECT_FALSE(view().isToolbarShown());
}

TEST_F(WindowCommandsWidgetTest, EscapeEndsEditingFirstThenClosesAndOtherKeysPass)
{
    openSettings();
    // Opening made the settings frame; a panel of one field stands in.
    auto *panel = new QWidget;
    auto *field = new QLineEdit(panel);
    (new QVBoxLayout(panel))->addWidget(field);
    view().setPanel(panel);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 10000));

    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    // The first Escape only takes the focus from the field; the settings stay until the next one,
    // sent to the window.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(controller().isShowingSettings());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(controller().isShowingSettings());

    // With the settings gone Escape is no longer taken.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(controller().isShowingSettings());
}

TEST_F(WindowCommandsWidgetTest, EachOpeningShowsAFreshFrameAndARecordingFieldTakesEscape)
{
    openSettings();
    auto *frame = qobject_cast<SettingsPanel *>(view().panel());
    ASSERT_TRUE(frame);
    frame->selectTab(SettingsTab::shortcuts);
    auto *shortcuts = qobject_cast<ShortcutsSettingsPanel *>(frame->tabPanel());
    ASSERT_TRUE(shortcuts);
    KeyRecorderView *recorder = shortcuts->recorder(AppAction::newNote);
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->hasFocus(); }, 10000));
    // Escape clears the binding instead of closing the settings.
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_TRUE(controller().isShowingSettings());
    // An empty binding shows that the recorder got the key. It is read before the reset below,
    // which puts the default back in the shared store so that later tests don't inherit the
    // cleared one.
    EXPECT_EQ(ShortcutStore::shared().binding(AppAction::newNote), std::nullopt);
    ShortcutStore::shared().resetToDefaults();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(controller().isShowingSettings());

    controller().openSettings();
    auto *again = qobject_cast<SettingsPanel *>(view().panel());
    ASSERT_TRUE(again);
    // The shortcuts tab was selected before closing, so finding appearance here shows that the
    // earlier frame's state was not carried over.
    EXPECT_EQ(again->selectedTab(), SettingsTab::appearance);
}

TEST_F(WindowCommandsWidgetTest, AModalDialogKeepsItsEscape)
{
    openSettings();
    QDialog dialog(window.get());
    dialog.setModal(true);
    // open() returns at once, where exec() would block the test in its own event loop.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(controller().isShowingSettings());
}

// Delete Note's key runs the menu's command with the focus in the editor
// as anywhere else; Ctrl+Backspace stays the editor's, deleting a word.
TEST_F(WindowCommandsWidgetTest, DeleteNotesKeyTrashesTheNoteWhereverTheFocusIs)
{
    const std::optional<qint64> first = controller().noteList().selectedNoteId();
    ASSERT_TRUE(first);
    auto *editor = window->findChild<QTextEdit *>();
    ASSERT_TRUE(editor);
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 10000));
    QTest::keyClicks(editor, QStringLiteral(" two words"));
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);
    // Ctrl+Backspace turns " two words" into " two " and must leave the note undeleted.
    EXPECT_FALSE(database->fetchNote(*first)->deletedAt);
    EXPECT_TRUE(editor->toPlainText().endsWith(QStringLiteral(" two ")));

    QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(database->fetchNote(*first)->deletedAt);
    // The trashed row holds the text as last edited, so the typing was stored along with the
    // deletion.
    EXPECT_TRUE(database->fetchNote(*first)->rawText.endsWith(QStringLiteral(" two ")));

    // Away from text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().noteList().selectedNoteId().value_or(*first) != *first; },
                                10000));
    // The wait above counts no selection as still the first note, through value_or, so here an id
    // is present and differs from the first.
    const qint64 second = *controller().noteList().selectedNoteId();
    editor->clearFocus();
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    const std::optional<Note> row = database->fetchNote(second);
    // The second note may be gone from the database altogether or be marked as deleted; either
    // counts.
    EXPECT_TRUE(!row || row->deletedAt);
    EXPECT_NE(controller().noteList().selectedNoteId(), second);
}

// No menu command's default key is one the editor edits text with: Qt's
// text keys on this desktop, and the editor's own line commands.
TEST_F(WindowCommandsWidgetTest, NoCommandsKeyIsOneTheEditorUsesForText)
{
    const QMetaEnum standardKeys = QMetaEnum::fromType<QKeySequence::StandardKey>();
    QList<QKeySequence> textKeys;
    for (int i = 0; i < standardKeys.keyCount(); ++i) {
        const QByteArray name(standardKeys.key(i));
        // Picks the text keys by enum name: "MoveToNextWord" matches by its prefix, "Copy" by the
        // list, while "Open" matches neither.
        const bool edits = name.startsWith("Move") || name.startsWith("Select") || name.startsWith("Delete")
                           || name.startsWith("Insert")
                           || QByteArrayList{"Backspace", "Cut", "Copy", "Paste", "Undo", "Redo"}.contains(name);
        if (edits)
            textKeys += QKeySequence::keyBindings(QKeySequence::StandardKey(standardKeys.value(i)));
    }
    // Guards the comparison below, which would pass emptily if the list lacked the desktop's text
    // keys.
    ASSERT_TRUE(textKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Backspace)));
    UsKeyboardLayout us;
    KeyboardLayout::setCurrentForTesting(&us);
    // Declared after the layout, so it runs first on leaving the scope and the pointer to the
    // local object is dropped before that object dies.
    const auto restore = qScopeGuard([] { KeyboardLayout::setCurrentForTesting(nullptr); });
    for (const AppAction action : AppAction::allCases()) {
        const std::optional<KeyCombo> combo = action.defaultKeyCombo();
        // Commands without a default key have nothing to compare, and those in the global section
        // are left out.
        if (!combo || action.section() == AppAction::Section::global)
            continue;
        SCOPED_TRACE(action.rawValue().toStdString());
        const std::optional<QKeyCombination> shortcut = AppCommands::keyboardShortcut(*combo);
        ASSERT_TRUE(shortcut);
        EXPECT_FALSE(textKeys.contains(QKeySequence(*shortcut))) << combo->displayString().toStdString();
        EXPECT_FALSE(EditorKeyCommands::command(*combo));
    }
}
