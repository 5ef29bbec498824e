/*
 * Checks the menu items that AppCommands builds from window actions, shortcut bindings and
 * settings. The fixture holds those three inputs, build() turns them into one flat list covering
 * every menu, and the tests look items up by menu position or by title to check text, enabled
 * state and key sequence, or to trigger them. Titles and shortcuts are compared against a freshly
 * built list, so a test that changes a note, a setting or a binding builds again first. Triggering
 * is different: it acts on the actions as they stand at that moment, even through an older list.
 */
#include "shell/AppCommands.h"

#include "keys/KeyNameTranslator.h"
#include "keys/ShortcutStore.h"
#include "platform/KeyboardLayout.h"
#include "platform/Settings.h"
#include "platform/UsKeyboardLayout.h"
#include "shell/WindowActions.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

struct AppCommandsTest : ::testing::Test {
    // Declaration order matters here: the settings file lives in this directory and the shortcut
    // store is constructed on the settings, so each must exist before the next and is destroyed
    // after it.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    ShortcutStore shortcuts{settings};
    UsKeyboardLayout us;
    WindowActions actions;
    QStringList calls;
    bool browsing = false;
    // publishAll() hands this out through a lambda that reads it on each call, so a test can flip
    // isPinned and build again without publishing anew.
    Note note{QStringLiteral("Open")};

    // Key codes are turned into characters through the current layout, so pinning it to the US one
    // keeps the expected sequences independent of the machine running the tests.
    void SetUp() override { KeyboardLayout::setCurrentForTesting(&us); }
    // The override points at a fixture member, so it has to be cleared before the fixture is
    // destroyed.
    void TearDown() override { KeyboardLayout::setCurrentForTesting(nullptr); }

    // Every action published, each recording its name.
    void publishAll()
    {
        // The inner lambda keeps the bare pointer, which is fine for string literals since they
        // outlive every call.
        const auto record = [this](const char *name) { return [this, name] { calls << QString::fromLatin1(name); }; };
        actions.selectedNote = [this] { return std::optional<Note>(note); };
        actions.browseNotes = {[this] { return browsing; }, [this](bool b) { browsing = b; }};
        actions.showSettings = {[] { return false; }, [this](bool) { calls << QStringLiteral("settings"); }};
        // Every member listed here records the same text, "action", so calls shows how many ran
        // and in what order relative to "settings", but not which one. The braced list compiles
        // only while all these members share one type.
        for (auto member : {&WindowActions::createNote, &WindowActions::exportNote, &WindowActions::saveNote,
                            &WindowActions::saveNoteAs, &WindowActions::toggleRenderedPane,
                            &WindowActions::toggleTextPane, &WindowActions::pinWindowOnTop, &WindowActions::pinNote,
                            &WindowActions::showCheatSheet, &WindowActions::renameNote, &WindowActions::deleteNote,
                            &WindowActions::copySource, &WindowActions::copyRendered, &WindowActions::printNote,
                            &WindowActions::browseMedia})
            actions.*member = record("action");
    }
    QList<AppCommands::Item> build(bool window = true)
    {
        // A null window stands for no open window; the shortcuts and settings are still supplied.
        return AppCommands::build({window ? &actions : nullptr, &shortcuts, &settings, false, {}, {}});
    }
    // The result points into the list passed in, so that list must be kept in a variable for as
    // long as the item is used.
    static const AppCommands::Item *find(const QList<AppCommands::Item> &items, const QString &menu, int index)
    {
        int seen = 0;
        for (const AppCommands::Item &item : items) {
            // Separators are not counted, so an index means the nth real item of that menu. The
            // increment comes last in the condition so that short-circuiting leaves the count
            // alone for items of other menus.
            if (item.menu == menu && item.role != AppCommands::Role::separator && seen++ == index)
                return &item;
        }
        return nullptr;
    }
    // Returns the first match in list order. A title such as "Pin Note" appears in both the File
    // and the Note menu, which is why those items are fetched with find() instead.
    static const AppCommands::Item &titled(const QList<AppCommands::Item> &items, const QString &title)
    {
        for (const AppCommands::Item &item : items) {
            if (item.title == title)
                return item;
        }
        // This records a failure without leaving the test, so a reference still has to be
        // returned; the static empty item outlives the call.
        ADD_FAILURE() << "no item " << title.toStdString();
        static const AppCommands::Item none;
        return none;
    }
    static QString keys(const AppCommands::Item &item)
    {
        // PortableText gives the same spelling on every platform. A lone "-" marks an item without
        // a shortcut and cannot be confused with Zoom Out, which reads "Ctrl+-".
        return item.shortcut ? QKeySequence(*item.shortcut).toString(QKeySequence::PortableText) : QStringLiteral("-");
    }
};

} // namespace

TEST_F(AppCommandsTest, WithoutAWindowOnlyTheZoomAndApplicationItemsWork)
{
    const QList<AppCommands::Item> items = build(false);
    for (const AppCommands::Item &item : items) {
        if (item.role != AppCommands::Role::action)
            continue;
        const bool zoom = item.title.startsWith(QStringLiteral("Zoom"));
        EXPECT_EQ(item.enabled, zoom) << item.title.toStdString();
    }
    EXPECT_EQ(find(items, AppCommands::fileMenu, 2)->title, QStringLiteral("Pin Note"));
    // Quit has a role other than action, so the loop above skipped it; otherwise it would have
    // been required to be disabled.
    EXPECT_TRUE(titled(items, QStringLiteral("Quit Tessaly")).enabled);
    titled(items, QStringLiteral("Zoom In")).trigger();
    // Nothing was stored before, so the step starts from the default of 15 and must write 16 even
    // without a window.
    EXPECT_EQ(settings.numberValue(QStringLiteral("renderedFontSize"), 0), 16);
}

TEST_F(AppCommandsTest, TitlesFollowTheOpenNoteAndThePanes)
{
    publishAll();
    note.isPinned = true;
    settings.setBool(QStringLiteral("showTextPane"), false);
    QList<AppCommands::Item> items = build();
    EXPECT_EQ(find(items, AppCommands::fileMenu, 2)->title, QStringLiteral("Unpin Note"));
    EXPECT_EQ(find(items, AppCommands::noteMenu, 0)->title, QStringLiteral("Unpin Note"));
    // showRenderedPane has not been set yet, so this also shows that an unset pane counts as
    // visible.
    EXPECT_EQ(find(items, AppCommands::viewMenu, 0)->title, QStringLiteral("Hide Rendered Pane"));
    EXPECT_EQ(find(items, AppCommands::viewMenu, 1)->title, QStringLiteral("Show Text Pane"));

    note.isPinned = false;
    settings.setBool(QStringLiteral("showTextPane"), true);
    settings.setBool(QStringLiteral("showRenderedPane"), false);
    items = build();
    EXPECT_EQ(find(items, AppCommands::noteMenu, 0)->title, QStringLiteral("Pin Note"));
    EXPECT_EQ(find(items, AppCommands::viewMenu, 0)->title, QStringLiteral("Show Rendered Pane"));
    EXPECT_EQ(find(items, AppCommands::viewMenu, 1)->title, QStringLiteral("Hide Text Pane"));
    // With everything published and a note selected, each item must be enabled; the two titles
    // named here are exempt and may be in either state.
    for (const AppCommands::Item &item : items)
        EXPECT_TRUE(item.role == AppCommands::Role::separator || item.enabled
                    || item.title == QStringLiteral("Check for Updates...")
                    || item.title == QStringLiteral("Import Note\u2026"))
            << item.title.toStdString();
}

TEST_F(AppCommandsTest, KeySequencesComeFromTheEffectiveBindings)
{
    publishAll();
    // The pane titles in this table hold only while both pane settings are unset, which makes them
    // read "Hide".
    const struct {
        const char *title;
        const char *keys;
    } defaults[] = {
        {"Settings\u2026", "Ctrl+,"},    {"New Note", "Ctrl+N"},           {"Browse Notes", "Ctrl+L"},
        {"Export", "Ctrl+E"},            {"Print\u2026", "Ctrl+P"},        {"Save", "Ctrl+S"},
        {"Save As\u2026", "Ctrl+Shift+S"}, {"Import Note\u2026", "Ctrl+I"}, {"Delete Note\u2026", "Ctrl+Shift+Backspace"},
        {"Hide Rendered Pane", "Ctrl+R"}, {"Hide Text Pane", "Ctrl+Shift+R"}, {"Cheat Sheet", "Ctrl+/"},
        {"Zoom In", "Ctrl+="},           {"Zoom Out", "Ctrl+-"},           {"Zoom In Editor", "Ctrl+Alt+="},
        {"Zoom Out Editor", "Ctrl+Alt+-"}, {"Rename Note\u2026", "-"},      {"Copy Source", "-"},
        {"Media Browser", "-"},          {"Pin Window on Top", "-"},       {"Quit Tessaly", "Ctrl+Q"},
    };
    const QList<AppCommands::Item> items = build();
    for (const auto &d : defaults)
        EXPECT_EQ(keys(titled(items, QString::fromUtf8(d.title))), QString::fromLatin1(d.keys)) << d.title;

    // Unbound by the user; bound with every modifier; a key with no equivalent.
    shortcuts.setBinding(std::nullopt, AppAction::saveToFile);
    // The extra 0x4000 bit must not disturb the result: the expected text has the four modifiers
    // and P, the US character for key code 35.
    shortcuts.setBinding(KeyCombo{35, KeyCombo::allModifiers | 0x4000}, AppAction::pinNote);
    shortcuts.setBinding(KeyCombo{63, KeyCombo::command}, AppAction::copySource);
    const QList<AppCommands::Item> rebound = build();
    EXPECT_EQ(keys(titled(rebound, QStringLiteral("Save"))), QStringLiteral("-"));
    EXPECT_EQ(keys(*find(rebound, AppCommands::fileMenu, 2)), QStringLiteral("Meta+Ctrl+Alt+Shift+P"));
    EXPECT_EQ(keys(*find(rebound, AppCommands::noteMenu, 0)), QStringLiteral("Meta+Ctrl+Alt+Shift+P"));
    EXPECT_EQ(keys(titled(rebound, QStringLiteral("Copy Source"))), QStringLiteral("-"));
}

// The settings write a binding as the menus do, Meta named Super in both.
TEST_F(AppCommandsTest, TheSettingsWriteEveryBindingAsTheMenusShowIt)
{
    KeyNameTranslator keyNames;
    // The translator changes how Qt names keys in NativeText, so it must be installed before any
    // of the strings below are made.
    QCoreApplication::installTranslator(&keyNames);
    QList<KeyCombo> combos;
    for (const AppAction action : AppAction::allCases()) {
        if (const std::optional<KeyCombo> combo = action.defaultKeyCombo())
            combos.append(*combo);
    }
    // Every modifier, and keys named rather than printed.
    for (const quint16 keyCode : {36, 48, 49, 51, 53, 123, 124, 125, 126})
        combos.append(KeyCombo{keyCode, KeyCombo::allModifiers});
    for (const KeyCombo &combo : combos) {
        const std::optional<QKeyCombination> shortcut = AppCommands::keyboardShortcut(combo);
        // Stops the test here on an empty result, since the next line dereferences it.
        ASSERT_TRUE(shortcut) << combo.keyCode;
        EXPECT_EQ(combo.displayString(), QKeySequence(*shortcut).toString(QKeySequence::NativeText))
            << combo.keyCode << " " << combo.modifiers;
    }
    QCoreApplication::removeTranslator(&keyNames);
    // With the translator gone the name is "Meta" again, showing that the other spelling came from
    // it and not from Qt itself.
    EXPECT_EQ(QKeySequence(Qt::META | Qt::Key_M).toString(QKeySequence::NativeText), QStringLiteral("Meta+M"));
}

TEST_F(AppCommandsTest, ItemsCallTheActionPublishedWhenChosen)
{
    publishAll();
    QList<AppCommands::Item> items = build();
    // Three toggles starting from false pass through true and false and end at true. The setter
    // does not write to calls, so the list compared below starts empty.
    titled(items, QStringLiteral("Browse Notes")).trigger();
    titled(items, QStringLiteral("Browse Notes")).trigger();
    titled(items, QStringLiteral("Browse Notes")).trigger();
    EXPECT_TRUE(browsing);
    titled(items, QStringLiteral("Settings\u2026")).trigger();
    titled(items, QStringLiteral("Save")).trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("settings"), QStringLiteral("action")}));

    // Withdrawn between building and choosing: nothing happens.
    actions.saveNote = nullptr;
    // The same list is used on purpose: its Save item was built while the action existed, so the
    // trigger has to cope with an action that has since gone.
    titled(items, QStringLiteral("Save")).trigger();
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(AppCommandsTest, ZoomStepsStayWithinTheirBounds)
{
    // Each step moves by 1 from the stored size, or from 15 for rendered text and 16 for the
    // editor when nothing is stored. Only the bound in the direction of travel applies: 30 zoomed
    // in gives 31, cut to 24, while 30 zoomed out gives 29. Likewise 9.5 zoomed out gives 8.5,
    // raised to 10, and 9.5 zoomed in gives 10.5.
    const struct {
        AppCommands::Zoom step;
        const char *key;
        std::optional<double> stored;
        double expected;
    } cases[] = {
        {AppCommands::Zoom::in, "renderedFontSize", std::nullopt, 16},
        {AppCommands::Zoom::out, "renderedFontSize", std::nullopt, 14},
        {AppCommands::Zoom::inEditor, "editorFontSize", std::nullopt, 17},
        {AppCommands::Zoom::outEditor, "editorFontSize", std::nullopt, 15},
        {AppCommands::Zoom::in, "renderedFontSize", 24, 24},
        {AppCommands::Zoom::out, "renderedFontSize", 10, 10},
        {AppCommands::Zoom::in, "renderedFontSize", 30, 24},
        {AppCommands::Zoom::out, "renderedFontSize", 30, 29},
        {AppCommands::Zoom::outEditor, "editorFontSize", 9.5, 10},
        {AppCommands::Zoom::inEditor, "editorFontSize", 9.5, 10.5},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // The cases share one settings object and reuse keys, so the size written by the previous
        // case has to go before a default can be tested.
        settings.remove(key);
        if (c.stored)
            settings.setNumber(key, *c.stored);
        EXPECT_EQ(AppCommands::zoom(settings, c.step), c.expected) << c.key;
        // The returned size and the stored one must agree, so the clamped value is what gets
        // saved.
        EXPECT_EQ(settings.numberValue(key, 0), c.expected) << c.key;
    }
}
