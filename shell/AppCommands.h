#pragma once

#include "keys/AppAction.h"
#include "keys/KeyCombo.h"

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

class Settings;
class ShortcutStore;
struct WindowActions;

// The menu bar of a main window, without widgets: every item with its
// title, key sequence and enabled state, decided from the window's
// published actions, the user's key bindings and the settings at the moment
// it is built. The window builds its QMenuBar from this and builds it again
// when "shortcutGeneration", a pane or font setting or a published value
// changes.
class AppCommands {
public:
    static const QString fileMenu, editMenu, noteMenu, viewMenu, appMenu;

    // Items whose work belongs to the widgets: the text editing commands
    // act on the focused text widget, Quit on the application.
    enum class Role { action, separator, quit, undo, redo, cut, copy, paste, selectAll };

    struct Item {
        QString menu;
        QString title;
        std::optional<QKeyCombination> shortcut;
        bool enabled = false;
        Role role = Role::action;
        // Runs the item; reads the published value again when chosen.
        std::function<void()> trigger;
    };

    struct Context {
        // The window's published actions; null with no window.
        const WindowActions *actions = nullptr;
        const ShortcutStore *shortcuts = nullptr;
        Settings *settings = nullptr;
        bool canCheckForUpdates = false;
        std::function<void()> checkForUpdates;
        // Imports a file as a note and opens it; run by "Import Note…".
        std::function<void()> importNote;
    };

    // Menus in order (Tessaly, File, Edit, Note, View), items in order,
    // separators included.
    static QList<Item> build(const Context &context);

    // The key sequence of a binding: the key's menu equivalent with the
    // binding's modifiers (command Ctrl, shift Shift, option Alt, control
    // Meta); none when unbound or the key has no equivalent.
    static std::optional<QKeyCombination> keyboardShortcut(const std::optional<KeyCombo> &combo);

    enum class Zoom { in, out, inEditor, outEditor };
    // One zoom step on "renderedFontSize" (15 by default) or
    // "editorFontSize" (16): in is at most 24, out at least 10, the value
    // stored exactly as computed. Returns the stored value.
    static double zoom(Settings &settings, Zoom step);
};

} // namespace tessaly
