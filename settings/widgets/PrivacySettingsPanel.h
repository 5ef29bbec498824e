#pragma once

#include "settings/PrivacySettingsModel.h"
#include "themes/Theme.h"

#include <QWidget>

class QLabel;

namespace tessaly {

class SettingsSection;
class SettingsToggle;
class ThemeManager;
class Updater;

// The Privacy tab: "Remote Media" with the switch that lets the program
// fetch media from the web, and "Updates" with the updater's automatic-check
// switch, or, for a program the package manager updates, the installed
// version (see PrivacySettingsModel).
class PrivacySettingsPanel : public QWidget {
    Q_OBJECT
public:
    PrivacySettingsPanel(Settings &settings, Updater *updater, ThemeManager &themes,
                         const BuildInfo &build = BuildInfo::current(), QWidget *parent = nullptr);

    PrivacySettingsModel &model() { return m_model; }
    SettingsToggle *remoteMediaToggle() const { return m_remoteMedia; }
    // Null without an updater that checks by itself.
    SettingsToggle *updateCheckToggle() const { return m_updateCheck; }
    // Null while the update switch shows.
    QLabel *updatesText() const { return m_updatesText; }
    SettingsSection *updatesSection() const { return m_updates; }

private:
    void applyTheme();

    PrivacySettingsModel m_model;
    ThemeManager &m_themes;
    Theme m_theme;
    SettingsToggle *m_remoteMedia;
    SettingsToggle *m_updateCheck = nullptr;
    QLabel *m_updatesText = nullptr;
    SettingsSection *m_remote;
    SettingsSection *m_updates;
};

} // namespace tessaly
