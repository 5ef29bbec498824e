/*
 * Exercises the settings window's frame and the tabs and single controls inside it, both by what
 * they store and by what they draw. The fixture supplies settings, themes, shortcuts and a fixed
 * font list, and show() puts a widget in an active window so that focus and keys work. The
 * behaviour tests click or type and then read the settings or the panel's model. The drawing tests
 * grab an image, pick pixels at computed places and compare contrast ratios, most of them for
 * every built-in theme. Layout is settled with processEvents() before positions are read, and a
 * test that changes state beyond its own widgets puts it back.
 */
#include "settings/widgets/AppearanceSettingsPanel.h"
#include "settings/widgets/CalloutDraftRow.h"
#include "settings/widgets/CalloutInlineEditor.h"
#include "settings/widgets/CalloutSettingsRow.h"
#include "settings/widgets/ContentTypeRow.h"
#include "settings/widgets/DataSettingsPanel.h"
#include "settings/widgets/DisplaySettingsPanel.h"
#include "settings/widgets/EditorOnlyRow.h"
#include "settings/widgets/KeyRecorderView.h"
#include "settings/widgets/PaintedButton.h"
#include "settings/widgets/PrefixLineEdit.h"
#include "settings/widgets/SettingsPanel.h"
#include "settings/widgets/SettingsResetButton.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/SettingsToggleIndicator.h"
#include "settings/widgets/ShortcutsSettingsPanel.h"
#include "settings/widgets/SidebarTabButton.h"
#include "settings/widgets/SymbolButton.h"
#include "settings/widgets/ThemePickerView.h"
#include "settings/widgets/ThemeSwatchView.h"

#include "chrome/DrawnTextField.h"
#include "chrome/WheelFocusGuard.h"

#include "Contrast.h"
#include "FixedAppearance.h"
#include "ShownText.h"
#include "TempSettings.h"

#include "keys/ShortcutStore.h"
#include "platform/ApplicationAppearance.h"
#include "platform/DesktopAppearance.h"
#include "platform/PaletteApplicationAppearance.h"
#include "settings/KeyList.h"
#include "themes/FontCatalog.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>

using namespace tessaly;
using tessaly::test::shownText;
using test::contrastRatio;
using test::over;

namespace {

class SettingsWidgetsTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        themes = std::make_unique<ThemeManager>(*settings, desktop, application);
        shortcuts = std::make_unique<ShortcutStore>(*settings);
        // Two made-up families keep the font pickers the same on every machine, whatever fonts are
        // installed.
        fonts = std::make_unique<FontCatalog>([] { return QStringList{QStringLiteral("Hack"), QStringLiteral("Lora")}; });
    }

    // Gathers the fixture's own objects for a SettingsPanel, with a null last entry.
    SettingsServices services() { return SettingsServices{*settings, *themes, *shortcuts, *fonts, nullptr}; }

    // Shown, so that focus and key events reach the widgets.
    template<typename W>
    W *show(W *widget)
    {
        // The widget comes back unchanged and its ownership stays with the caller, which is why
        // show(new ...) can be wrapped in a unique_ptr.
        widget->resize(800, 700);
        widget->show();
        QApplication::setActiveWindow(widget);
        return widget;
    }

    test::FixedDesktop desktop;
    test::IgnoredApplication application;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<ShortcutStore> shortcuts;
    std::unique_ptr<FontCatalog> fonts;
};

// Reads the value as a screen reader would get it, through Qt's accessibility interface, and not
// through the widget's own getters.
QString accessibleValue(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value);
}

TEST_F(SettingsWidgetsTest, FrameStartsOnAppearanceAndMakesEachTabAfresh)
{
    std::unique_ptr<SettingsPanel> panel(show(new SettingsPanel(services())));
    EXPECT_EQ(panel->selectedTab(), SettingsTab::appearance);
    EXPECT_TRUE(qobject_cast<AppearanceSettingsPanel *>(panel->tabPanel()));
    EXPECT_TRUE(panel->tabButton(SettingsTab::appearance)->isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(panel->tabButton(SettingsTab::appearance))->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(panel->tabButton(SettingsTab::markup))->state().selected);
    EXPECT_EQ(panel->tabButton(SettingsTab::markup)->toolTip(), QStringLiteral("Markup"));
    EXPECT_LE(panel->tabPanel()->width(), SettingsPanel::columnWidth);

    QTest::mouseClick(panel->tabButton(SettingsTab::shortcuts), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(qobject_cast<ShortcutsSettingsPanel *>(panel->tabPanel()));
    // The scroll bar has its range only after the new tab has been laid out.
    QApplication::processEvents();
    QScrollBar *bar = panel->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // A QPointer becomes null when its object is deleted. It lets the test tell a kept scroll
    // area, after the same tab is clicked again, from a destroyed one, after another tab is
    // picked.
    const QPointer<QScrollArea> previous = panel->scrollArea();
    // The selected tab again changes nothing.
    QTest::mouseClick(panel->tabButton(SettingsTab::shortcuts), Qt::LeftButton);
    EXPECT_EQ(panel->scrollArea(), previous.data());
    QTest::mouseClick(panel->tabButton(SettingsTab::data), Qt::LeftButton);
    EXPECT_TRUE(previous.isNull());
    EXPECT_TRUE(qobject_cast<DataSettingsPanel *>(panel->tabPanel()));
    QTest::mouseClick(panel->tabButton(SettingsTab::shortcuts), Qt::LeftButton);
    // Coming back to the tab starts at the top, although the earlier scroll area had been left at
    // its very end.
    EXPECT_EQ(panel->scrollArea()->verticalScrollBar()->value(), 0);
    // Opening the Shortcuts tab twice must not write the bindings as a side effect.
    EXPECT_FALSE(settings->contains(QStringLiteral("shortcutBindings")));
}

TEST_F(SettingsWidgetsTest, ToggleRowAndIndicatorReportClicksAndState)
{
    SettingsToggle toggle(QStringLiteral("Smart Typography"), QStringLiteral("Polish"), themes->currentTheme());
    show(&toggle);
    QList<bool> asked;
    // The handler puts the requested state into effect, so the second click asks for the opposite:
    // true first, then false.
    QObject::connect(&toggle, &SettingsToggle::toggled, [&](bool on) {
        asked.push_back(on);
        toggle.setOn(on);
    });
    EXPECT_EQ(accessibleValue(&toggle), QStringLiteral("Off"));
    // The empty stretch between the name and the switch takes the click too.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() / 2, toggle.height() / 2));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 5, toggle.height() / 2));
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    EXPECT_EQ(accessibleValue(&toggle), QStringLiteral("Off"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&toggle)->text(QAccessible::Name), QStringLiteral("Smart Typography"));
    // With no accessible children, the row is announced as one control, and its texts are not
    // offered as separate items.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&toggle)->childCount(), 0);

    SettingsToggleIndicator indicator(QStringLiteral("Disable Task"), QStringLiteral("Enable Task"));
    int clicks = 0;
    QObject::connect(&indicator, &QAbstractButton::clicked, [&] { ++clicks; });
    // The tip names what a click would bring about and not the present state, so an indicator that
    // is off says "Enable Task".
    indicator.setOn(false);
    EXPECT_EQ(indicator.toolTip(), QStringLiteral("Enable Task"));
    QTest::mouseClick(&indicator, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks, 1);
    // The indicator reports the click but does not change itself. Nothing here calls setOn() in
    // answer, so it stays off.
    EXPECT_FALSE(indicator.isOn());
}

TEST_F(SettingsWidgetsTest, MarkupRowsForwardToTheModel)
{
    std::unique_ptr<DisplaySettingsPanel> panel(show(new DisplaySettingsPanel(*settings, nullptr, *themes)));
    ContentTypeRow *task = panel->contentRow(QStringLiteral("task"));
    ASSERT_TRUE(task);
    QTest::mouseClick(task->visibilityButton(), Qt::LeftButton);
    // The hidden categories are stored as the text of a JSON array, here with one entry, and after
    // the reset as "[]".
    EXPECT_EQ(settings->stringValue(QStringLiteral("defaultHiddenCategories"), {}), QStringLiteral(R"(["task"])"));
    EXPECT_EQ(panel->contentRow(QStringLiteral("task"))->visibilityButton()->toolTip(), QStringLiteral("Show Task"));
    QTest::mouseClick(task->upliftButton(), Qt::LeftButton);
    // Counted from 0, the uplift leaves the task row at place 3, directly above plain text at
    // place 4.
    EXPECT_EQ(panel->contentRowsInOrder().at(3)->entry().id(), QStringLiteral("task"));
    EXPECT_EQ(panel->contentRowsInOrder().at(4)->entry().id(), QStringLiteral("plainText"));

    task->field()->setFocus();
    task->field()->selectAll();
    // The prefix reaches the mapping while it is being typed, without a Return.
    QTest::keyClicks(task->field(), QStringLiteral("|"));
    EXPECT_EQ(panel->model().prefixMapping().prefix(ItemType::task), QStringLiteral("|"));
    EditorOnlyRow *heading = panel->editorOnlyRow(QStringLiteral("heading"));
    heading->field()->setFocus();
    heading->field()->selectAll();
    // The bar now belongs to the task row, so the heading field must refuse it and say so. Return
    // then gives up the refused text, brings back "#" and hides the error.
    QTest::keyClicks(heading->field(), QStringLiteral("|"));
    EXPECT_TRUE(heading->errorLabel()->isVisible());
    QTest::keyClick(heading->field(), Qt::Key_Return);
    EXPECT_EQ(heading->field()->text(), QStringLiteral("#"));
    EXPECT_FALSE(heading->errorLabel()->isVisible());

    QTest::mouseClick(panel->contentRow(QStringLiteral("code"))->indicator(), Qt::LeftButton);
    EXPECT_FALSE(panel->model().disabledSet().contains(QStringLiteral("code")));
    // Plain text has no on/off mark and its indicator is null, so code that walks over the rows
    // has to check for that.
    EXPECT_FALSE(panel->contentRow(QStringLiteral("plainText"))->indicator());

    QTest::mouseClick(panel->blocksToggle(), Qt::LeftButton);
    // The key is phrased the other way round: having the blocks on is stored as disabled = false.
    EXPECT_EQ(settings->boolValue(QStringLiteral("multiLineBlocksDisabled")), std::optional<bool>(false));
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    EXPECT_EQ(settings->stringValue(QStringLiteral("defaultHiddenCategories"), {}), QStringLiteral("[]"));
    EXPECT_EQ(panel->contentRow(QStringLiteral("task"))->field()->text(), QStringLiteral("+"));
}

TEST_F(SettingsWidgetsTest, MarkupRowsKeepTheirButtonsInOneColumnAndTheActionsReadAsEnabled)
{
    std::unique_ptr<DisplaySettingsPanel> panel(show(new DisplaySettingsPanel(*settings, nullptr, *themes)));
    QCoreApplication::processEvents();
    const QList<ContentTypeRow *> rows = panel->contentRowsInOrder();
    ASSERT_GE(rows.size(), 5);
    // A button's own x is relative to its parent, so the positions can be compared between rows
    // only in the panel's coordinates.
    const auto left = [&panel](QWidget *widget) { return widget->mapTo(panel.get(), QPoint()).x(); };
    for (ContentTypeRow *row : rows) {
        SCOPED_TRACE(row->entry().id().toStdString());
        EXPECT_EQ(left(row->popoverButton()), left(rows.front()->popoverButton()));
        EXPECT_EQ(left(row->visibilityButton()), left(rows.front()->visibilityButton()));
        EXPECT_EQ(left(row->upliftButton()), left(rows.front()->upliftButton()));
    }

    EXPECT_FALSE(panel->newCalloutButton()->icon().isNull());
    EXPECT_EQ(panel->newCalloutButton()->iconSize(), QSize(11, 11));

    // "Reset to Defaults" reads as a button that works, in every theme: its
    // label stands out from its pill as the theme's own text does, at least
    // 3:1 (in the tertiary colour it gave 1.5:1 in System Light), and in the
    // system themes as much as small text must.
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        SettingsResetButton reset(QStringLiteral("Reset to Defaults"), theme);
        // The pill is see-through, so its visible colour is worked out first by laying it over the
        // window background at its resting opacity. The label's colour is then laid over that
        // result before the two are compared.
        const QColor pill = over(TextStyles::withOpacity(theme.color(Theme::secondary), reset.fillOpacity()),
                                 theme.color(Theme::windowBackground));
        const double contrast = contrastRatio(over(reset.textColor(), pill), pill);
        EXPECT_GE(contrast, theme.id().startsWith(QLatin1String("system-")) ? 4.5 : 3.0);
    }
}

TEST_F(SettingsWidgetsTest, CalloutRowOpensItsEditorAndStoresEdits)
{
    std::unique_ptr<DisplaySettingsPanel> panel(show(new DisplaySettingsPanel(*settings, nullptr, *themes)));
    // The restore button stays hidden until a built-in callout has been removed, which happens
    // further down.
    EXPECT_FALSE(panel->restoreButton()->isVisible());
    CalloutSettingsRow *row = panel->calloutRow(QStringLiteral("question"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->prefixLabel()->text(), QStringLiteral("?"));
    QTest::mouseClick(row->line(), Qt::LeftButton, {}, QPoint(row->line()->width() / 2, 5));
    ASSERT_TRUE(row->editor());
    // This callout's prefix is shown in its row, and the editor keeps its own prefix field hidden.
    EXPECT_FALSE(row->editor()->prefixField()->isVisible());
    QTest::mouseClick(row->editor()->boldButton(), Qt::LeftButton);
    // The bold button stores the weight "medium".
    EXPECT_EQ(panel->model().calloutStore().definition(QStringLiteral("question"))->fontWeight(), QStringLiteral("medium"));
    QTest::mouseClick(row->editor()->swatches().at(4), Qt::LeftButton);
    EXPECT_EQ(panel->model().calloutStore().definition(QStringLiteral("question"))->paletteColorId(), QStringLiteral("red"));
    row->editor()->nameField()->setFocus();
    row->editor()->nameField()->selectAll();
    // An emptied name is not taken over: the preview falls back to "Callout" while the row still
    // says "Question".
    QTest::keyClick(row->editor()->nameField(), Qt::Key_Backspace);
    EXPECT_EQ(row->editor()->previewTitle()->text(), QStringLiteral("Callout"));
    EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("Question"));

    QTest::mouseClick(row->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->calloutRow(QStringLiteral("question")));
    EXPECT_TRUE(panel->restoreButton()->isVisible());

    panel->model().setDraftDelay(0);
    QTest::mouseClick(panel->newCalloutButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->draftRow());
    // The button is disabled while a draft is open, so a second draft cannot be started beside it.
    EXPECT_FALSE(panel->newCalloutButton()->isEnabled());
}

// A callout's name as the user typed it shows as written in its row, its
// preview and its button's tip, whatever markup it looks like.
TEST_F(SettingsWidgetsTest, ACalloutsNameShowsAsWrittenWhateverItHolds)
{
    std::unique_ptr<DisplaySettingsPanel> panel(show(new DisplaySettingsPanel(*settings, nullptr, *themes)));
    CalloutSettingsRow *row = panel->calloutRow(QStringLiteral("question"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row->line(), Qt::LeftButton, {}, QPoint(row->line()->width() / 2, 5));
    ASSERT_TRUE(row->editor());
    // A label that guesses its text format would show this as a bold word and an image. The angle
    // brackets have to appear as typed characters.
    const QString name = QStringLiteral("<b>Ask</b> <img src=bomb.svg>");
    row->editor()->nameField()->setFocus();
    row->editor()->nameField()->selectAll();
    QTest::keyClicks(row->editor()->nameField(), name);
    // The comparison goes through shownText(), because text() would hold the same characters
    // whether or not they were treated as markup.
    EXPECT_EQ(shownText(*row->editor()->previewTitle()), name);
    // The row may take the name over later than the preview does, so the test waits for it here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownText(*row->nameLabel()) == name; }))
        << row->nameLabel()->text().toStdString();
    // Qt's tool tips interpret markup too, so the name needs the same care there.
    EXPECT_EQ(shownText(row->removeButton()->toolTip()), QStringLiteral("Remove ") + name);
}

TEST_F(SettingsWidgetsTest, AKeyTypedAfterTheDraftRowGoesIsNoPrefix)
{
    // Keys go where the focus is, as a user's would.
    const auto typeText = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    // The draft row can go away in two ways, and the focus has to end up in the same place after
    // both.
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "Add" : "Cancel");
        std::unique_ptr<DisplaySettingsPanel> panel(show(new DisplaySettingsPanel(*settings, nullptr, *themes)));
        QTest::mouseClick(panel->newCalloutButton(), Qt::LeftButton);
        CalloutDraftRow *draft = panel->draftRow();
        ASSERT_TRUE(draft);
        // The id is read now because the draft no longer exists after the click on Add or Cancel.
        const QString id = panel->model().draft()->id();
        draft->editor()->nameField()->setFocus();
        typeText(QStringLiteral("Idea"));
        draft->editor()->prefixField()->setFocus();
        typeText(QStringLiteral("["));
        ASSERT_TRUE(draft->addButton()->isEnabled());

        QTest::mouseClick(add ? draft->addButton() : draft->cancelButton(), Qt::LeftButton);
        ASSERT_FALSE(panel->draftRow());
        // This copy of the mapping is what a stray key is measured against at the end of the
        // round.
        const PrefixMapping stored = panel->model().prefixMapping();
        EXPECT_EQ(stored.prefixForCalloutId(id), add ? std::optional<QString>(QStringLiteral("[")) : std::nullopt);
        // The new callout's row starts with its field unfocused, like every row.
        if (add) {
            ASSERT_TRUE(panel->model().field(QStringLiteral("callout:") + id));
            EXPECT_FALSE(panel->model().field(QStringLiteral("callout:") + id)->isFocused);
        }
        // The focus leaves with the row for a control on screen, and it is no
        // text field.
        EXPECT_EQ(QApplication::focusWidget(), panel->newCalloutButton());
        // A button does nothing with this character. Had the focus moved on to a prefix field, the
        // key would have been stored there as a new prefix and the mapping would differ.
        typeText(QStringLiteral("|"));
        EXPECT_EQ(panel->model().prefixMapping(), stored);
        // Both rounds share one settings store. Without this, the callout added in the first round
        // would still own "[" when the second round types it.
        settings->remove(QStringLiteral("calloutDefinitions"));
        settings->remove(QStringLiteral("prefixMapping"));
    }
}

TEST_F(SettingsWidgetsTest, UnreadableCalloutsOfferNoEditing)
{
    // This is valid JSON, but a number is no callout definition. The panel must show its notice
    // and still list the built-in rows, without means to edit them.
    settings->setString(QStringLiteral("calloutDefinitions"), QStringLiteral("[1]"));
    std::unique_ptr<DisplaySettingsPanel> panel(show(new DisplaySettingsPanel(*settings, nullptr, *themes)));
    EXPECT_TRUE(panel->unreadableLabel()->isVisible());
    EXPECT_FALSE(panel->newCalloutButton()->isVisible());
    CalloutSettingsRow *row = panel->calloutRow(QStringLiteral("highlight"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->removeButton()->isVisible());
    QTest::mouseClick(row->line(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(row->editor());
    // The stored text survives untouched, so opening the page and clicking around does not replace
    // the user's unreadable data with defaults.
    EXPECT_EQ(settings->stringValue(QStringLiteral("calloutDefinitions"), {}), QStringLiteral("[1]"));
}

TEST_F(SettingsWidgetsTest, RecorderTakesTheWindowsShortcutsWhileRecording)
{
    std::unique_ptr<ShortcutsSettingsPanel> panel(show(new ShortcutsSettingsPanel(*shortcuts, *themes)));
    KeyRecorderView *newNote = panel->recorder(AppAction::newNote);
    KeyRecorderView *browse = panel->recorder(AppAction::browseNotes);
    QTest::mouseClick(newNote, Qt::LeftButton);
    ASSERT_TRUE(newNote->model().isRecording());
    // Qt offers a key as ShortcutOverride before it looks for a matching shortcut. Accepting the
    // event makes the key arrive as an ordinary key press, so a combination already in use by the
    // window can be recorded.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(newNote, &override);
    EXPECT_TRUE(override.isAccepted());
    // Neither a letter without a modifier nor a modifier by itself makes a binding, so recording
    // goes on after both and ends with Ctrl+L.
    QTest::keyClick(newNote, Qt::Key_A);
    EXPECT_TRUE(newNote->model().isRecording());
    QTest::keyClick(newNote, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(newNote->model().isRecording());
    QTest::keyClick(newNote, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(newNote->model().isRecording());
    // Ctrl+L was Browse Notes' key: it moved.
    EXPECT_EQ(shortcuts->binding(AppAction::newNote), (KeyCombo{37, KeyCombo::command}));
    // One key combination serves one action: giving it to New Note takes it from Browse Notes,
    // which is left with none.
    EXPECT_FALSE(browse->model().keyCombo().has_value());
    EXPECT_EQ(browse->model().displayText(), QStringLiteral("None"));
    EXPECT_EQ(accessibleValue(newNote), QStringLiteral("Ctrl+L"));
    // The move changes two bindings, yet the generation stands at 1 afterwards.
    EXPECT_EQ(settings->numberValue(QStringLiteral("shortcutGeneration")), std::optional<double>(1));

    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    // The reset returns the key to the action it was taken from.
    EXPECT_EQ(browse->model().keyCombo(), (KeyCombo{37, KeyCombo::command}));
}

// A binding's whole text fits its field, which grows past its usual width
// only when the text needs it.
TEST_F(SettingsWidgetsTest, TheRecorderFieldFitsItsBindingsText)
{
    std::unique_ptr<ShortcutsSettingsPanel> panel(show(new ShortcutsSettingsPanel(*shortcuts, *themes)));
    KeyRecorderView *newNote = panel->recorder(AppAction::newNote);
    EXPECT_EQ(newNote->width(), KeyRecorderView::fieldWidth);
    // A named key with all four modifiers gives a text too long for the field's usual width.
    shortcuts->setBinding(KeyCombo{121, KeyCombo::allModifiers}, AppAction::newNote);
    QApplication::processEvents();
    const QString text = newNote->model().displayText();
    EXPECT_EQ(text, QStringLiteral("Super+Ctrl+Alt+Shift+PgDown"));
    const QFontMetrics metrics(TextStyles::font(12, QFont::Medium));
    // The field has to hold the measured text and the padding on both of its sides.
    EXPECT_GE(newNote->width(), metrics.horizontalAdvance(text) + 2 * KeyRecorderView::textPadding);
    // The upper left corner is checked because a wider field could otherwise be pushed out over
    // the panel's edge.
    EXPECT_TRUE(panel->rect().contains(newNote->mapTo(panel.get(), newNote->rect().topLeft())));
}

TEST_F(SettingsWidgetsTest, ThemeTilesWriteTheManager)
{
    ThemePickerView picker(*themes);
    show(&picker);
    ASSERT_EQ(picker.lightTiles().size(), 7);
    ASSERT_EQ(picker.darkTiles().size(), 8);
    EXPECT_TRUE(picker.lightTiles().first()->isSelected());
    EXPECT_TRUE(picker.darkTiles().first()->isSelected());
    // While the system's appearance is followed, a light and a dark theme are chosen side by side,
    // and a click on a dark tile sets the dark one.
    QTest::mouseClick(picker.darkTiles().at(2), Qt::LeftButton);
    EXPECT_EQ(themes->darkThemeId(), picker.darkTiles().at(2)->theme().id());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(picker.darkTiles().at(2))->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker.darkTiles().at(2))->text(QAccessible::Name),
              picker.darkTiles().at(2)->theme().displayName());

    picker.followToggle()->click();
    EXPECT_FALSE(themes->followSystem());
    // With following switched off there is one selected theme for both lists, and the same kind of
    // click now writes that instead.
    QTest::mouseClick(picker.darkTiles().at(3), Qt::LeftButton);
    EXPECT_EQ(themes->selectedThemeId(), picker.darkTiles().at(3)->theme().id());
    int ringed = 0;
    // Adding up the selected tiles of both lists shows that a single ring is left, where following
    // the system had one in each list.
    for (const auto *tile : picker.lightTiles() + picker.darkTiles())
        ringed += tile->isSelected();
    EXPECT_EQ(ringed, 1);
}

// The empty "Follow System Appearance" box stands out from the settings
// page in every theme (3:1, what a control's outline needs).
TEST_F(SettingsWidgetsTest, TheEmptyFollowBoxShowsOnEveryThemesPage)
{
    // The palette belongs to the whole application, so it is kept here and put back after the
    // loop; otherwise later tests would draw with the last theme's palette.
    const QPalette original = QApplication::palette();
    themes->setFollowSystem(false);
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        themes->setSelectedThemeId(theme.id());
        QApplication::setPalette(theme.isDark() ? PaletteApplicationAppearance::darkPalette()
                                                : PaletteApplicationAppearance::lightPalette());
        // The page as the window shows the settings: the editor background
        // behind the panel.
        QWidget page;
        QPalette background = page.palette();
        background.setColor(QPalette::Window, theme.color(Theme::editorBackground));
        page.setPalette(background);
        page.setAutoFillBackground(true);
        // The page becomes the panel's parent and deletes it, so the raw pointer needs no cleanup.
        auto *panel = new SettingsPanel(services(), &page);
        page.resize(800, 700);
        panel->resize(page.size());
        show(&page);
        auto *picker = panel->findChild<ThemePickerView *>();
        ASSERT_TRUE(picker);
        QCheckBox *box = picker->followToggle();
        ASSERT_FALSE(box->isChecked());
        // The style decides where in the check box the square is drawn, so it is asked for that
        // place with an option filled in from this very box.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // This is the square's leftmost column at half its height, where the outline runs. It is
        // mapped to the page because the image is taken of the page.
        const QPoint edge = box->mapTo(&page, QPoint(indicator.left(), indicator.center().y()));
        const QImage drawn = page.grab().toImage();
        // Three pixels further left lies bare page. The next check confirms its colour, so that
        // the contrast is measured against the page and not against some other part.
        const QColor pageColour = drawn.pixelColor(edge - QPoint(3, 0));
        EXPECT_EQ(pageColour.rgb(), theme.color(Theme::editorBackground).rgb());
        EXPECT_GE(contrastRatio(drawn.pixelColor(edge), pageColour), 3.0)
            << drawn.pixelColor(edge).name().toStdString() << " on " << pageColour.name().toStdString();
    }
    QApplication::setPalette(original);
}

TEST_F(SettingsWidgetsTest, AppearanceControlsWriteTheirKeys)
{
    std::unique_ptr<AppearanceSettingsPanel> panel(show(new AppearanceSettingsPanel(*settings, *themes, *fonts)));
    // The font list is filled in after the panel is made, so the events have to run before the
    // pickers hold any families.
    QApplication::processEvents();
    ASSERT_TRUE(panel->model().fontsLoaded());
    panel->editorSizeSlider()->setValue(20);
    EXPECT_EQ(settings->numberValue(QStringLiteral("editorFontSize")), std::optional<double>(20));
    EXPECT_EQ(panel->editorSizeText()->text(), QStringLiteral("20 pt"));
    // The slider's lowest position stands for 50%, stored as the fraction 0.5.
    panel->opacitySlider()->setValue(panel->opacitySlider()->minimum());
    EXPECT_EQ(settings->numberValue(QStringLiteral("windowOpacity")), std::optional<double>(0.5));
    EXPECT_EQ(panel->opacityText()->text(), QStringLiteral("50%"));

    QComboBox *rendered = panel->renderedFamilyPicker();
    const int title = rendered->findText(QStringLiteral("Serif"));
    ASSERT_GE(title, 0);
    // "Serif" is a group title inside the list: it can be found by its text, but it is disabled so
    // that nobody can pick it.
    EXPECT_FALSE(static_cast<QStandardItemModel *>(rendered->model())->item(title)->isEnabled());
    const int lora = rendered->findData(QStringLiteral("Lora"));
    // Qt sends activated() for a choice made by the user and not for setCurrentIndex(), so it is
    // emitted by hand. The picker's own index must then follow from the stored family.
    Q_EMIT rendered->activated(lora);
    EXPECT_EQ(settings->stringValue(QStringLiteral("renderedFontFamily")), std::optional<QString>(QStringLiteral("Lora")));
    EXPECT_EQ(rendered->currentIndex(), lora);
    QTest::mouseClick(panel->lockButtonToggle(), Qt::LeftButton);
    EXPECT_EQ(settings->boolValue(QStringLiteral("showLockButton")), std::optional<bool>(false));
}

// One notch of the wheel, down or up, at a widget's middle.
void wheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    // One notch is 120 units, and Qt counts turning the wheel down as negative. Three notches down
    // are therefore -360, and notches = -1 gives +120, one notch up.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// The value a slider, spin box or picker shows.
QVariant shownValue(QWidget *control)
{
    // Scroll bars are abstract sliders as well and get a value here, so a caller looking for
    // settings controls has to leave them out.
    if (auto *slider = qobject_cast<QAbstractSlider *>(control))
        return slider->value();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        return spin->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentIndex();
    // An invalid value marks a widget that is none of these controls, and the wheel test skips
    // widgets by it.
    return {};
}

// The wheel over the settings page scrolls the page and changes no setting,
// whichever slider, spin box or picker the pointer rests on: it once moved
// the font size slider under a pointer that meant to scroll, and saved it.
// A control given the focus (a click, Tab) takes the wheel.
TEST_F(SettingsWidgetsTest, TheWheelScrollsTheSettingsPageAndChangesNoSetting)
{
    std::unique_ptr<SettingsPanel> panel(show(new SettingsPanel(services())));
    // The window is made small so that a page is likely to be taller than its view and has
    // somewhere to scroll.
    panel->resize(600, 400);
    QSignalSpy written(settings.get(), &Settings::changed);
    int controls = 0;
    for (const SettingsTab tab : SettingsTab::allCases()) {
        SCOPED_TRACE(tab.rawValue().toStdString());
        panel->selectTab(tab);
        QApplication::processEvents();
        QScrollArea *area = panel->scrollArea();
        QScrollBar *bar = area->verticalScrollBar();
        for (QWidget *control : panel->tabPanel()->findChildren<QWidget *>()) {
            if (shownValue(control).isNull() || !control->isVisible() || control->inherits("QScrollBar"))
                continue;
            SCOPED_TRACE(control->accessibleName().toStdString());
            // The count is checked after the loop, so the test cannot pass merely because the
            // search found no controls.
            ++controls;
            EXPECT_TRUE(WheelFocusGuard::isGuarded(control));
            // With the WheelFocus policy, the wheel itself would give the control the focus, and
            // it would then take the following notches.
            EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
            bar->setValue(0);
            // Starting at the top and scrolling just far enough brings the control into view, so
            // the wheel turns over something a user could point at.
            area->ensureWidgetVisible(control);
            const int scrolled = bar->value();
            const QVariant value = shownValue(control);
            written.clear();
            // Three notches down, one up and two down cover both directions. At either end of its
            // range the page cannot move further, so the movement is checked only where there is
            // room.
            for (const int notches : {3, -1, 2}) {
                const int before = bar->value();
                wheel(control, notches);
                EXPECT_EQ(shownValue(control), value);
                // The page moves as it would beside the control.
                if (notches > 0 && before < bar->maximum()) {
                    EXPECT_GT(bar->value(), before);
                }
                if (notches < 0 && before > 0) {
                    EXPECT_LT(bar->value(), before);
                }
            }
            EXPECT_EQ(written.count(), 0);
            EXPECT_FALSE(control->hasFocus());
            bar->setValue(scrolled);
        }
    }
    // Sliders and pickers of the Appearance tab, the Data tab's pickers.
    EXPECT_GE(controls, 8);

    // Given the focus, a slider takes the wheel and the page stays.
    panel->selectTab(SettingsTab::appearance);
    QApplication::processEvents();
    auto *appearance = qobject_cast<AppearanceSettingsPanel *>(panel->tabPanel());
    ASSERT_TRUE(appearance);
    QSlider *size = appearance->renderedSizeSlider();
    panel->scrollArea()->ensureWidgetVisible(size);
    size->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(size->hasFocus());
    const int page = panel->scrollArea()->verticalScrollBar()->value();
    const int before = size->value();
    // One notch up, with the focus on the slider: now the slider has to move and the page has to
    // stay.
    wheel(size, -1);
    EXPECT_NE(size->value(), before);
    EXPECT_EQ(panel->scrollArea()->verticalScrollBar()->value(), page);
    EXPECT_TRUE(settings->contains(QStringLiteral("renderedFontSize")));
}

// A widget drawn on a page of a colour, as the settings show it.
QImage drawnOn(QWidget *widget, const QColor &page, QSize size)
{
    // The holder plays the page: it is 16 pixels larger than the widget each way, which leaves a
    // margin of 8 on every side.
    QWidget holder;
    QPalette background = holder.palette();
    background.setColor(QPalette::Window, page);
    holder.setPalette(background);
    holder.setAutoFillBackground(true);
    holder.resize(size + QSize(16, 16));
    // The widget is put in before the holder is shown, because showing a parent shows its children
    // with it.
    widget->setParent(&holder);
    widget->setGeometry(8, 8, size.width(), size.height());
    holder.show();
    QApplication::processEvents();
    // The margin is cut off again, so a point in the image is the same point in the widget's own
    // coordinates.
    QImage image = holder.grab().toImage().copy(8, 8, size.width(), size.height());
    // The caller owns the widget, often on its stack. It has to leave the holder before the holder
    // is destroyed, since a parent deletes its children.
    widget->setParent(nullptr);
    return image;
}

// A switch that is on shows the theme's accent, not grey, in every theme:
// the track stands 3:1 against the page and the knob 3:1 against the
// track, as a control's parts must; off, it is the faint capsule it was.
TEST_F(SettingsWidgetsTest, ASwitchThatIsOnShowsTheThemesAccentInEveryTheme)
{
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        const QColor page = theme.color(Theme::editorBackground);
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on);
            SettingsToggle toggle(QStringLiteral("Inline Formatting"), std::nullopt, theme);
            toggle.setOn(on);
            // The knob must already rest at its end, since the places sampled below are worked out
            // for a switch that is not in motion.
            ASSERT_EQ(toggle.knobPosition(), on ? 1.0 : 0.0);
            const QImage drawn = drawnOn(&toggle, page, QSize(360, 28));
            const QRectF track = toggle.trackRect();
            const int middle = qRound(track.center().y());
            // The bare track beside the knob, the knob's middle, the page.
            const QColor bare = drawn.pixelColor(qRound(on ? track.left() + 7 : track.right() - 7), middle);
            // The knob's middle lies half its width plus a gap of 3 in from the end of the track:
            // the right end when on, the left end when off.
            const QColor knob =
                drawn.pixelColor(qRound(on ? track.right() - 3 - SettingsToggle::knob / 2.0
                                           : track.left() + 3 + SettingsToggle::knob / 2.0),
                                 middle);
            // Four pixels to the left of the track must still be plain page, which makes it a fair
            // ground for the contrast check.
            EXPECT_EQ(drawn.pixelColor(qRound(track.left()) - 4, middle).rgb(), page.rgb());
            if (on) {
                EXPECT_GE(contrastRatio(bare, page), 3.0) << bare.name().toStdString();
                EXPECT_GE(contrastRatio(knob, bare), 3.0) << knob.name().toStdString();
                // A colour, not a grey.
                EXPECT_GT(bare.hsvSaturationF(), 0.3) << bare.name().toStdString();
                EXPECT_EQ(bare.rgb(), toggle.trackColor(true).rgb());
            } else {
                // The faint capsule, close to the page.
                EXPECT_LT(contrastRatio(bare, page), 1.5) << bare.name().toStdString();
                EXPECT_EQ(bare.rgb(), toggle.trackColor(false).rgb());
                EXPECT_EQ(knob.rgb(), toggle.knobColor(false).rgb());
            }
        }
    }
}

// Each theme's tile names its theme readably, 4.5:1 against the strip it
// is written on, whatever page the tile lies on: Solarized's names once
// read at about 2.4:1.
TEST_F(SettingsWidgetsTest, ThemeTileNamesReadOnEveryPage)
{
    const QSize size(100, ThemeSwatchView::tileHeight());
    // One light and one dark page are enough to show that the tile does not borrow its strip from
    // what lies beneath.
    for (const Theme &page : {Theme::named(QStringLiteral("system-light")), Theme::named(QStringLiteral("system-dark"))}) {
        for (const Theme &theme : Theme::builtIns()) {
            SCOPED_TRACE(theme.id().toStdString() + " on " + page.id().toStdString());
            ThemeSwatchView tile(theme);
            const QImage drawn = drawnOn(&tile, page.color(Theme::editorBackground), size);
            // The strip starts one row below the tile's small page and leaves out the last two
            // rows of the tile, so the tile's edges are not sampled. With a tile height of H, its
            // last row is H - 3.
            const QRect strip(0, ThemeSwatchView::pageHeight + 1, size.width(), size.height() - ThemeSwatchView::pageHeight - 3);
            // The strip is the tile's own, whatever lies beneath.
            EXPECT_EQ(drawn.pixelColor(strip.left() + 4, strip.center().y()).rgb(), tile.stripColor().rgb());
            // This compares the two colours as the tile states them; the check after it looks for
            // the same contrast in the pixels really drawn.
            EXPECT_GE(contrastRatio(tile.nameColor(), tile.stripColor()), 4.5);
            // The name is drawn in it.
            EXPECT_GE(test::strongestContrast(drawn, strip, tile.stripColor()), 4.5);
        }
    }
}

// The Markup tab fits a narrow window: every row's buttons and on/off mark
// and the whole legend lie inside what the page shows (at 420 pixels the
// legend once widened the page past the window's edge, cutting the marks
// off), the legend wrapping onto a second line there and keeping one line
// where there is room.
TEST_F(SettingsWidgetsTest, TheMarkupTabFitsANarrowWindow)
{
    // The narrow width must wrap the legend and the wide one must keep it on one line, so both are
    // needed to pin the behaviour down.
    for (const int width : {420, 1200}) {
        SCOPED_TRACE(width);
        std::unique_ptr<SettingsPanel> panel(show(new SettingsPanel(services())));
        panel->resize(width, 900);
        panel->selectTab(SettingsTab::markup);
        QApplication::processEvents();
        auto *markup = qobject_cast<DisplaySettingsPanel *>(panel->tabPanel());
        ASSERT_TRUE(markup);
        QWidget *viewport = panel->scrollArea()->viewport();
        // Only the sides are checked, because the page may scroll up and down. The last column has
        // index width - 1, so right() must be less than the width.
        const auto inside = [viewport](QWidget *widget) {
            const QRect box(widget->mapTo(viewport, QPoint()), widget->size());
            return box.left() >= 0 && box.right() < viewport->width();
        };
        EXPECT_LE(panel->scrollArea()->widget()->width(), viewport->width());
        const QList<ContentTypeRow *> rows = markup->contentRowsInOrder();
        ASSERT_GE(rows.size(), 10);
        for (ContentTypeRow *row : rows) {
            SCOPED_TRACE(row->entry().id().toStdString());
            EXPECT_TRUE(inside(row->upliftButton()));
            if (row->indicator()) {
                EXPECT_TRUE(inside(row->indicator()));
            }
        }
        // Labels on the same line share one y, so the number of different values is the number of
        // lines the legend takes.
        QSet<int> lines;
        int legendLabels = 0;
        for (QLabel *label : markup->findChildren<QLabel *>()) {
            // The legend's labels are recognised by their text: they end in a middle dot, or they
            // are the word "reorder".
            if (label->text() == QStringLiteral("reorder") || label->text().endsWith(QStringLiteral(" \u00b7"))) {
                SCOPED_TRACE(label->text().toStdString());
                ++legendLabels;
                EXPECT_TRUE(label->isVisible());
                EXPECT_TRUE(inside(label));
                lines.insert(label->mapTo(viewport, QPoint()).y());
            }
        }
        // The exact count makes the test fail if a label is reworded and no longer found, instead
        // of passing with less checked.
        EXPECT_EQ(legendLabels, 5);
        if (width == 420) {
            EXPECT_GT(lines.size(), 1);
        } else {
            EXPECT_EQ(lines.size(), 1);
        }
    }
}

} // namespace

