#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace tessaly {

// What the keyboard layout in force prints on a key pressed without
// modifiers, asked with the stored (position) key codes of KeyCodes. Each call
// answers for the layout in force at that moment.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The text the key produces, or none when it produces no text.
    virtual std::optional<QString> character(quint16 keyCode) const = 0;

    // The layout of this session: the one the application installed at
    // start (the X server's keymap, see XkbKeyboardLayout), else the built-in
    // US layout (Qt does not hand out a Wayland compositor's keymap, and a
    // console program has no keyboard of its own).
    static const KeyboardLayout &current();

    // Makes the layout the session's for the rest of the process. Called
    // once, at start, before any key is shown; a later call replaces it.
    static void installSessionLayout(std::unique_ptr<KeyboardLayout> layout);

    // Replaces the layout current() answers with, for tests; nullptr returns
    // to the session's layout. The caller keeps ownership.
    static void setCurrentForTesting(const KeyboardLayout *layout);
};

} // namespace tessaly
