#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <Qt>

#include <optional>

namespace tessaly {

// One key binding: the stored code of a physical key (see platform/KeyCodes)
// and a modifier mask. Stored bindings keep the codes and masks of the
// desktop the program came from, so that stored and default bindings read
// the same everywhere; command is Ctrl here, control is Meta (Super), option
// is Alt, as Qt maps them on that desktop.
struct KeyCombo {
    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;
    static constexpr quint32 allModifiers = command | shift | option | control;

    quint16 keyCode = 0;
    quint32 modifiers = 0;

    bool operator==(const KeyCombo &other) const = default;

    // What the desktop calls the key Qt names Meta (the one with the
    // system's logo).
    static inline const QString superName = QStringLiteral("Super");

    // The text the settings show, as the menus write shortcuts, e.g.
    // "Super+Alt+M" or "Ctrl+Shift+S": the modifiers in a fixed order
    // (Super, Ctrl, Alt, Shift) whatever order they were pressed in, then
    // the key's name.
    QString displayString() const;
    // A special key's name as Qt writes it ("Return", "Backspace", "Left",
    // "F5"), else what the current layout prints on the key in upper case,
    // else "Key" and the code.
    static QString keyName(quint16 keyCode);
    // What the current keyboard layout prints on the key pressed alone.
    static std::optional<QString> characterFromKeyboardLayout(quint16 keyCode);
    // The character a menu item shows for the key (modifiers left aside).
    std::optional<QString> keyEquivalent() const;

    // The mask of the modifiers of a Qt key event (keypad and group switch
    // are ignored), and back.
    static quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers qtModifiers(quint32 mask);

    // The combination of a key event, as the window's shortcuts and the
    // editor's key commands both match it: the key from
    // KeyCodes::fromKeyEvent (the X11 key code, 0 where there is none, else
    // the Qt key), the modifiers from carbonModifiers. None for a key that has
    // no stored code.
    static std::optional<KeyCombo> fromKeyEvent(int qtKey, quint32 x11KeyCode, Qt::KeyboardModifiers modifiers);

    // {"keyCode":…,"modifiers":…}; decoding fails unless both members are
    // integers within their field's range.
    QJsonObject toJson() const;
    QString toJsonText() const;
    static std::optional<KeyCombo> fromJson(const QJsonValue &value, QString *error = nullptr);

    static const QHash<quint16, QString> &specialKeyNames();
    static const QHash<quint16, QChar> &specialKeyEquivalents();
};

} // namespace tessaly
