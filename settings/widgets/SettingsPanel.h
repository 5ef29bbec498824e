#pragma once

#include "settings/SettingsTab.h"
#include "themes/Theme.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tessaly {

class FontCatalog;
class RenderedViewModel;
class Settings;
class ShortcutStore;
class SidebarTabButton;
class ThemeManager;
class Updater;

// What the settings panels are built over: the settings store, the theme
// manager, the shortcut store, the font catalog, the window's rendered view
// model (none without a window) and the program's updater (none: the
// Privacy tab shows no update switch).
struct SettingsServices {
    Settings &settings;
    ThemeManager &themes;
    ShortcutStore &shortcuts;
    FontCatalog &fonts;
    RenderedViewModel *renderedVM = nullptr;
    Updater *updater = nullptr;
};

// The whole settings interface as the main window shows it: a 56-pixel
// sidebar of tab buttons, a 1-pixel divider, and the selected tab's panel
// in a scroll area made anew on each tab change (so it starts at the top
// with fresh state), a column at most 560 pixels wide, centred. The wheel
// scrolls the column; a slider, spin box or picker in it takes the wheel
// only while it has the focus. The frame stores nothing and draws no
// background of its own.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 56;
    static constexpr int columnWidth = 560;

    // The panel of a tab; a tab without one shows an empty column.
    using PanelFactory = std::function<QWidget *(SettingsServices &)>;
    static PanelFactory factory(SettingsTab tab);

    explicit SettingsPanel(SettingsServices services, QWidget *parent = nullptr);

    SettingsTab selectedTab() const { return m_selected; }
    // Shows the tab; selecting the shown tab changes nothing.
    void selectTab(SettingsTab tab);
    QScrollArea *scrollArea() const { return m_scroll; }
    // The selected tab's panel.
    QWidget *tabPanel() const { return m_panel; }
    SidebarTabButton *tabButton(SettingsTab tab) const { return m_buttons.value(int(tab)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showTab();
    void applyTheme();

    SettingsServices m_services;
    Theme m_theme;
    SettingsTab m_selected = SettingsTab::appearance;
    QList<SidebarTabButton *> m_buttons;
    QWidget *m_divider;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace tessaly
