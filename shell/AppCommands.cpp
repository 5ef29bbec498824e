/*
 * Turns a window's published actions, key bindings and settings into a flat list of menu items,
 * with no widgets involved. build creates small helper lambdas, then appends items menu by menu,
 * so the order of the calls is the order on screen. Titles, shortcuts and enabled flags are fixed
 * when the list is built, while most triggers look at the published value again when run. The
 * triggers keep raw pointers to the actions and settings, so both must outlive the list.
 * keyboardShortcut and zoom also work on their own, and build uses them for its bindings and its
 * zoom items.
 */
#include "AppCommands.h"

#include "WindowActions.h"

#include "keys/ShortcutStore.h"
#include "platform/Settings.h"

#include <algorithm>

namespace tessaly {

// These titles double as the grouping key: an item belongs to a menu by carrying one of them in
// its menu field.
const QString AppCommands::appMenu = QStringLiteral("Tessaly");
const QString AppCommands::fileMenu = QStringLiteral("File");
const QString AppCommands::editMenu = QStringLiteral("Edit");
const QString AppCommands::noteMenu = QStringLiteral("Note");
const QString AppCommands::viewMenu = QStringLiteral("View");

namespace {

const QString renderedFontSize = QStringLiteral("renderedFontSize");
const QString editorFontSize = QStringLiteral("editorFontSize");

// Translates a menu equivalent, a short string, into a Qt key. Keys without a printable character
// are matched by their first UTF-16 unit; the rest go through their upper-case form, so "k"
// becomes U+004B, which is Qt::Key_K.
std::optional<Qt::Key> qtKeyOf(const QString &equivalent)
{
    if (equivalent.isEmpty())
        return std::nullopt;
    switch (equivalent.front().unicode()) {
    case 0x000D:
        return Qt::Key_Return;
    case 0x0009:
        return Qt::Key_Tab;
    case 0x0020:
        return Qt::Key_Space;
    case 0x0008:
        return Qt::Key_Backspace;
    case 0x001B:
        return Qt::Key_Escape;
    case 0xF700:
        return Qt::Key_Up;
    case 0xF701:
        return Qt::Key_Down;
    case 0xF702:
        return Qt::Key_Left;
    case 0xF703:
        return Qt::Key_Right;
    default:
        break;
    }
    // Printable keys are their upper-case code point in Qt.
    const QString upper = equivalent.toUpper();
    // Decoding to UCS-4 joins a surrogate pair into one code point. An empty result reads as 0 and
    // is turned away below together with the control characters that the switch did not name.
    const char32_t codePoint = upper.toUcs4().value(0);
    if (codePoint < 0x20)
        return std::nullopt;
    return Qt::Key(codePoint);
}

} // namespace

// Gives nothing at three points: no binding, a binding without a menu equivalent, or an equivalent
// Qt has no key for. The item then simply shows no shortcut.
std::optional<QKeyCombination> AppCommands::keyboardShortcut(const std::optional<KeyCombo> &combo)
{
    if (!combo)
        return std::nullopt;
    const std::optional<QString> equivalent = combo->keyEquivalent();
    if (!equivalent)
        return std::nullopt;
    const std::optional<Qt::Key> key = qtKeyOf(*equivalent);
    if (!key)
        return std::nullopt;
    // Each modifier bit is tested by itself, so they combine: command with shift gives Ctrl+Shift.
    Qt::KeyboardModifiers modifiers;
    if (combo->modifiers & KeyCombo::command)
        modifiers |= Qt::ControlModifier;
    if (combo->modifiers & KeyCombo::shift)
        modifiers |= Qt::ShiftModifier;
    if (combo->modifiers & KeyCombo::option)
        modifiers |= Qt::AltModifier;
    if (combo->modifiers & KeyCombo::control)
        modifiers |= Qt::MetaModifier;
    return QKeyCombination(modifiers, *key);
}

// Each direction applies only its own limit. Zooming in from 23.5 gives 24 and from 24 stays at
// 24; zooming out from 10.5 gives 10. A stored 30 drops to 24 on zooming in, while a stored 8
// rises only to 9.
double AppCommands::zoom(Settings &settings, Zoom step)
{
    const bool editor = step == Zoom::inEditor || step == Zoom::outEditor;
    const QString &key = editor ? editorFontSize : renderedFontSize;
    // The fallback sizes differ between the two panes and apply while nothing is stored, so the
    // first zoom in writes 17 for the editor or 16 for the rendered pane.
    const double value = settings.numberValue(key, editor ? 16 : 15);
    const double next = (step == Zoom::in || step == Zoom::inEditor) ? std::min(value + 1, 24.0)
                                                                      : std::max(value - 1, 10.0);
    settings.setNumber(key, next);
    return next;
}

QList<AppCommands::Item> AppCommands::build(const Context &context)
{
    const WindowActions *actions = context.actions;
    QList<Item> items;
    // Without a shortcut store the action's built-in combination is used. With one, the store's
    // answer is final, so an action it reports as unbound gets no shortcut.
    const auto bound = [&](AppAction action) {
        return keyboardShortcut(context.shortcuts ? context.shortcuts->binding(action) : action.defaultKeyCombo());
    };
    const auto separator = [&](const QString &menu) { items.append({menu, {}, {}, false, Role::separator, {}}); };
    // An item calling one published action, disabled while it is absent.
    const auto call = [&](const QString &menu, const QString &title, std::optional<AppAction> binding,
                          WindowActions::Action WindowActions::*member) {
        // Decides only how the item looks. The trigger tests the member again, because the window
        // may withdraw the action between building the menu and choosing the item; calling an
        // empty std::function would throw.
        const bool present = actions && bool(actions->*member);
        items.append({menu, title, binding ? bound(*binding) : std::nullopt, present, Role::action, [actions, member] {
                          if (actions && actions->*member)
                              (actions->*member)();
                      }});
    };
    const auto toggle = [&](const QString &menu, const QString &title, AppAction binding,
                            WindowActions::BoolBinding WindowActions::*member) {
        // Same scheme as above for a two-way value: the trigger reads the current value when
        // chosen and writes its opposite, so the item never depends on the value at build time.
        const bool present = actions && bool(actions->*member);
        items.append({menu, title, bound(binding), present, Role::action, [actions, member] {
                          if (actions && actions->*member)
                              (actions->*member).set(!(actions->*member).get());
                      }});
    };
    // These items are always enabled and have an empty trigger. Whoever builds the real menu must
    // act on the role instead of calling the trigger.
    const auto fixed = [&](const QString &menu, const QString &title, Role role, QKeyCombination keys) {
        items.append({menu, title, keys, true, role, {}});
    };
    const auto zoomItem = [&](const QString &title, AppAction binding, Zoom step) {
        Settings *settings = context.settings;
        items.append({viewMenu, title, bound(binding), true, Role::action, [settings, step] {
                          if (settings)
                              zoom(*settings, step);
                      }});
    };

    // Tessaly
    items.append({appMenu, QStringLiteral("About Tessaly"), {}, actions && bool(actions->showSettings), Role::action,
                  [actions] {
                      // Sets the value to true instead of flipping it, so choosing About while the
                      // settings are open leaves them open, unlike the Settings item below.
                      if (actions && actions->showSettings)
                          actions->showSettings.set(true);
                  }});
    items.append({appMenu, QStringLiteral("Check for Updates..."), {}, context.canCheckForUpdates, Role::action,
                  context.checkForUpdates});
    separator(appMenu);
    toggle(appMenu, QStringLiteral("Settings\u2026"), AppAction::showSettings, &WindowActions::showSettings);
    separator(appMenu);
    fixed(appMenu, QStringLiteral("Quit Tessaly"), Role::quit, QKeyCombination(Qt::ControlModifier, Qt::Key_Q));

    // File
    std::optional<Note> note;
    // Read once here; the title derived from it serves the pin item in both the File and the Note
    // menu. With no note selected the title is "Pin Note".
    if (actions && actions->selectedNote)
        note = actions->selectedNote();
    const QString pinTitle = note && note->isPinned ? QStringLiteral("Unpin Note") : QStringLiteral("Pin Note");
    call(fileMenu, QStringLiteral("New Note"), AppAction::newNote, &WindowActions::createNote);
    toggle(fileMenu, QStringLiteral("Browse Notes"), AppAction::browseNotes, &WindowActions::browseNotes);
    separator(fileMenu);
    call(fileMenu, pinTitle, AppAction::pinNote, &WindowActions::pinNote);
    separator(fileMenu);
    call(fileMenu, QStringLiteral("Export"), AppAction::exportNote, &WindowActions::exportNote);
    call(fileMenu, QStringLiteral("Print\u2026"), AppAction::printNote, &WindowActions::printNote);
    separator(fileMenu);
    call(fileMenu, QStringLiteral("Save"), AppAction::saveToFile, &WindowActions::saveNote);
    call(fileMenu, QStringLiteral("Save As\u2026"), AppAction::saveAsToFile, &WindowActions::saveNoteAs);
    // Needs both an open database and an import function. The function itself is the trigger, so
    // nothing is tested again when it runs.
    items.append({fileMenu, QStringLiteral("Import Note\u2026"), bound(AppAction::importNote),
                  actions && actions->appDatabase && context.importNote, Role::action, context.importNote});

    // Edit
    fixed(editMenu, QStringLiteral("Undo"), Role::undo, QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
    fixed(editMenu, QStringLiteral("Redo"), Role::redo, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z));
    separator(editMenu);
    fixed(editMenu, QStringLiteral("Cut"), Role::cut, QKeyCombination(Qt::ControlModifier, Qt::Key_X));
    fixed(editMenu, QStringLiteral("Copy"), Role::copy, QKeyCombination(Qt::ControlModifier, Qt::Key_C));
    fixed(editMenu, QStringLiteral("Paste"), Role::paste, QKeyCombination(Qt::ControlModifier, Qt::Key_V));
    fixed(editMenu, QStringLiteral("Select All"), Role::selectAll, QKeyCombination(Qt::ControlModifier, Qt::Key_A));

    // Note
    call(noteMenu, pinTitle, AppAction::pinNote, &WindowActions::pinNote);
    call(noteMenu, QStringLiteral("Rename Note\u2026"), AppAction::renameNote, &WindowActions::renameNote);
    call(noteMenu, QStringLiteral("Delete Note\u2026"), AppAction::deleteNote, &WindowActions::deleteNote);
    separator(noteMenu);
    call(noteMenu, QStringLiteral("Copy Source"), AppAction::copySource, &WindowActions::copySource);
    call(noteMenu, QStringLiteral("Copy Rendered"), AppAction::copyRendered, &WindowActions::copyRendered);

    // View
    const bool renderedShown = context.settings ? context.settings->boolValue(QStringLiteral("showRenderedPane"), true) : true;
    // Both pane flags count as shown when nothing is stored or there are no settings. The titles
    // name the opposite of the present state, so the list must be rebuilt after a pane changes.
    const bool textShown = context.settings ? context.settings->boolValue(QStringLiteral("showTextPane"), true) : true;
    call(viewMenu, renderedShown ? QStringLiteral("Hide Rendered Pane") : QStringLiteral("Show Rendered Pane"),
         AppAction::toggleRenderedPane, &WindowActions::toggleRenderedPane);
    call(viewMenu, textShown ? QStringLiteral("Hide Text Pane") : QStringLiteral("Show Text Pane"),
         AppAction::toggleTextPane, &WindowActions::toggleTextPane);
    separator(viewMenu);
    call(viewMenu, QStringLiteral("Pin Window on Top"), AppAction::pinWindowOnTop, &WindowActions::pinWindowOnTop);
    separator(viewMenu);
    call(viewMenu, QStringLiteral("Cheat Sheet"), AppAction::showCheatSheet, &WindowActions::showCheatSheet);
    call(viewMenu, QStringLiteral("Media Browser"), AppAction::browseMedia, &WindowActions::browseMedia);
    separator(viewMenu);
    zoomItem(QStringLiteral("Zoom In"), AppAction::zoomIn, Zoom::in);
    zoomItem(QStringLiteral("Zoom Out"), AppAction::zoomOut, Zoom::out);
    zoomItem(QStringLiteral("Zoom In Editor"), AppAction::zoomInEditor, Zoom::inEditor);
    zoomItem(QStringLiteral("Zoom Out Editor"), AppAction::zoomOutEditor, Zoom::outEditor);
    return items;
}

} // namespace tessaly
