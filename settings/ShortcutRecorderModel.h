#pragma once

#include "keys/KeyCombo.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tessaly {

// One click-to-record key field: idle, showing its binding, or recording
// the next key. A click starts recording; an accepted key ends it and is
// reported through recorded(), Escape alone ends it with no binding, losing
// focus ends it with nothing reported. A refused key asks for a beep and
// recording goes on.
//
// Without modifiers only the function and arrow keys are accepted (stored
// codes 96 to 111 and 122 to 127); with at least one modifier every key is.
// A key that has no stored code is refused like any other.
class ShortcutRecorderModel : public QObject {
    Q_OBJECT
public:
    enum class KeyResult { ignored, accepted, cleared, refused };

    static constexpr quint16 escapeKeyCode = 53;

    explicit ShortcutRecorderModel(QObject *parent = nullptr);

    const std::optional<KeyCombo> &keyCombo() const { return m_keyCombo; }
    bool isRecording() const { return m_isRecording; }

    // The binding shown; ignored while recording, so that a redraw of the
    // panel does not overwrite the field the user is recording into.
    void setKeyCombo(const std::optional<KeyCombo> &combo);

    // Whether a key pressed alone, or with these modifiers, may be bound.
    static bool isAcceptable(quint16 keyCode, quint32 modifiers);

    // Keys that only modify others (Shift, Ctrl, Alt, Super, ...): pressing
    // one alone is no key to bind, so recording waits for the next key.
    static bool isModifierKey(int qtKey);

    void click();
    // A key pressed while this field has focus: its stored code (none when
    // the key has none) and modifier mask. Ignored while idle.
    KeyResult pressKey(std::optional<quint16> keyCode, quint32 modifiers);
    void focusLost();

    // What the field draws: "Press shortcut…", "None" or the binding.
    QString displayText() const;
    // For assistive technologies.
    QString accessibleLabel() const;
    QString accessibleValue() const;

Q_SIGNALS:
    // An accepted key (a combination) or Escape (none).
    void recorded(const std::optional<KeyCombo> &combo);
    void beep();
    void stateChanged();

private:
    void endRecording();

    std::optional<KeyCombo> m_keyCombo;
    bool m_isRecording = false;
};

} // namespace tessaly
