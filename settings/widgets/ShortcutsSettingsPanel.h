#pragma once

#include "keys/AppAction.h"
#include "themes/Theme.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;

namespace tessaly {

class KeyRecorderView;
class SettingsResetButton;
class SettingsSection;
class ShortcutStore;
class ThemeManager;

// The Shortcuts tab: one row per bindable action, grouped by section, each
// with its key recorder, and "Reset to Defaults". A recorded key goes to the
// shortcut store, which takes it from any other action; every row then
// shows the store's bindings again.
class ShortcutsSettingsPanel : public QWidget {
    Q_OBJECT
public:
    ShortcutsSettingsPanel(ShortcutStore &store, ThemeManager &themes, QWidget *parent = nullptr);

    KeyRecorderView *recorder(AppAction action) const { return m_recorders.value(action.kind()); }
    SettingsResetButton *resetButton() const { return m_reset; }

private:
    void refresh();
    void applyTheme();

    ShortcutStore &m_store;
    ThemeManager &m_themes;
    Theme m_theme;
    QHash<int, KeyRecorderView *> m_recorders;
    QHash<int, QLabel *> m_icons;
    QList<SettingsSection *> m_sections;
    SettingsResetButton *m_reset;
};

} // namespace tessaly
