#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

namespace tessaly {

// Stored key bindings name keys by the virtual key codes of the desktop the
// program came from: a code stands for a physical key position, whatever the
// layout prints on it (0 is the key where a US layout has A). This is the one
// table between those codes and the Linux key codes (evdev; X11 and xkb add 8).
class KeyCodes {
public:
    // The evdev code of the key at the position of a stored key code, or none
    // for a code that names no key.
    static std::optional<int> evdevCode(quint16 keyCode);
    // The stored key code of the key with this evdev code, or none.
    static std::optional<quint16> fromEvdevCode(int evdevCode);

    // The same through X11/xkb key codes, which are the evdev code plus 8;
    // this is also what Qt reports as a key event's native scan code on X11.
    static std::optional<int> x11KeyCode(quint16 keyCode);
    static std::optional<quint16> fromX11KeyCode(int x11KeyCode);

    // The stored key code of the key that gives a Qt key (Qt::Key) on a US
    // layout, or none. Where the physical key is unknown this is the best
    // guess: on another layout a letter may sit elsewhere. Shift-Tab (which Qt
    // reports as Backtab) is the Tab key, keypad Enter is the keypad's key.
    static std::optional<quint16> fromQtKey(int qtKey);

    // The stored key code of a key event, the one conversion every shortcut
    // and key command matches through: the physical key from the event's X11
    // key code (QKeyEvent::nativeScanCode() under the xcb platform) when it
    // names one, else fromQtKey. Pass 0 as the X11 key code where the
    // platform is not X11 or the event was synthesised.
    static std::optional<quint16> fromKeyEvent(int qtKey, quint32 x11KeyCode);

    // Every stored key code that names a key, ascending.
    static const QList<quint16> &allKeyCodes();
};

} // namespace tessaly
