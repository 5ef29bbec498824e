/*
 * Moves between idle and recording: click() starts, while an accepted key, a lone Escape or lost
 * focus ends through endRecording(). A refused key changes no state.
 */
#include "ShortcutRecorderModel.h"

namespace tessaly {

ShortcutRecorderModel::ShortcutRecorderModel(QObject *parent)
    : QObject(parent)
{
}

void ShortcutRecorderModel::setKeyCombo(const std::optional<KeyCombo> &combo)
{
    if (m_isRecording || m_keyCombo == combo)
        return;
    m_keyCombo = combo;
    Q_EMIT stateChanged();
}

bool ShortcutRecorderModel::isAcceptable(quint16 keyCode, quint32 modifiers)
{
    // Any modifier bit is enough; without one, 96 passes and 112 does not, as it falls between the
    // two ranges.
    if (modifiers != 0)
        return true;
    return (keyCode >= 96 && keyCode <= 111) || (keyCode >= 122 && keyCode <= 127);
}

bool ShortcutRecorderModel::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

void ShortcutRecorderModel::click()
{
    if (m_isRecording)
        return;
    m_isRecording = true;
    Q_EMIT stateChanged();
}

ShortcutRecorderModel::KeyResult ShortcutRecorderModel::pressKey(std::optional<quint16> keyCode, quint32 modifiers)
{
    if (!m_isRecording)
        return KeyResult::ignored;
    // Tested before isAcceptable(), which would refuse code 53 without modifiers. Escape with a
    // modifier passes by and is recorded as an ordinary combination.
    if (keyCode == escapeKeyCode && modifiers == 0) {
        m_keyCombo.reset();
        endRecording();
        Q_EMIT recorded(std::nullopt);
        return KeyResult::cleared;
    }
    if (!keyCode || !isAcceptable(*keyCode, modifiers)) {
        Q_EMIT beep();
        return KeyResult::refused;
    }
    m_keyCombo = KeyCombo{*keyCode, modifiers};
    // Recording ends before recorded() is emitted, so a slot may call setKeyCombo(), which is
    // ignored while recording.
    endRecording();
    Q_EMIT recorded(m_keyCombo);
    return KeyResult::accepted;
}

void ShortcutRecorderModel::focusLost()
{
    // The earlier binding was never altered, so it shows again.
    if (m_isRecording)
        endRecording();
}

void ShortcutRecorderModel::endRecording()
{
    m_isRecording = false;
    Q_EMIT stateChanged();
}

QString ShortcutRecorderModel::displayText() const
{
    if (m_isRecording)
        return QStringLiteral("Press shortcut\u2026");
    return m_keyCombo ? m_keyCombo->displayString() : QStringLiteral("None");
}

QString ShortcutRecorderModel::accessibleLabel() const
{
    if (m_isRecording)
        return QStringLiteral("Recording shortcut");
    if (!m_keyCombo)
        return QStringLiteral("Record shortcut");
    return QStringLiteral("Shortcut: ") + m_keyCombo->displayString();
}

QString ShortcutRecorderModel::accessibleValue() const
{
    // Gives the binding even while recording, unlike displayText().
    return m_keyCombo ? m_keyCombo->displayString() : QStringLiteral("None");
}

} // namespace tessaly

#include "moc_ShortcutRecorderModel.cpp"
