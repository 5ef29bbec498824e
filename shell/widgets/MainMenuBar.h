#pragma once

#include "shell/AppCommands.h"

#include <QMenuBar>
#include <QPointer>

namespace tessaly {

class MainWindowController;
class Settings;
class ShortcutStore;
class Updater;

// The menu bar of one main window, built from AppCommands over the window's
// own published actions and built again when the key bindings, a pane or
// font setting or the open note change. Every item's action is also added
// to the window, so its shortcut works wherever the focus is in it. A text
// input keeps the keys it edits with (Ctrl+Backspace deletes a word, never
// the note).
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    MainMenuBar(MainWindowController &controller, Settings &settings, ShortcutStore &shortcuts, Updater *updater,
                QWidget *window);

    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runRole(AppCommands::Role role);

    MainWindowController &m_controller;
    Settings &m_settings;
    ShortcutStore &m_shortcuts;
    QPointer<Updater> m_updater;
    QWidget *m_window;
    QList<QAction *> m_windowActions;
};

} // namespace tessaly
