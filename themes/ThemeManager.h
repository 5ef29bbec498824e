#pragma once

#include "themes/Theme.h"

#include <QObject>
#include <QString>

namespace tessaly {

class ApplicationAppearance;
class DesktopAppearance;
class Settings;

// Decides which theme is current and keeps the application's appearance in
// step with it. The user either picks one theme for all times or follows the
// desktop's light or dark preference with a pair of themes. The four choices
// live in the settings; the desktop preference is observed, never stored.
// Main thread only.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    // The process's manager over the shared settings, the desktop portal and
    // the application palette; created on first use and never released.
    static ThemeManager &shared();

    // Runs the one-time conversion of the earlier appearance setting, reads
    // the choices and applies the appearance. The two appearance objects must
    // outlive the manager.
    ThemeManager(Settings &settings, DesktopAppearance &desktop, ApplicationAppearance &application,
                 QObject *parent = nullptr);

    bool followSystem() const { return m_followSystem; }
    const QString &selectedThemeId() const { return m_selectedThemeId; }
    const QString &lightThemeId() const { return m_lightThemeId; }
    const QString &darkThemeId() const { return m_darkThemeId; }
    bool systemIsDark() const { return m_systemIsDark; }

    // Each setter stores the value and applies the appearance again, also when
    // the value is unchanged; its signal is emitted only for a new value.
    void setFollowSystem(bool follow);
    void setSelectedThemeId(const QString &id);
    void setLightThemeId(const QString &id);
    void setDarkThemeId(const QString &id);

    // The pair theme for the desktop's preference while following, else the
    // selected theme; an unknown id gives System Light.
    const Theme &currentTheme() const;

    // Sets the application's appearance from the current theme: the system
    // themes leave it to the desktop while following, every other theme
    // forces its own light or dark.
    void applyAppearance();

Q_SIGNALS:
    void followSystemChanged(bool follow);
    void selectedThemeIdChanged(const QString &id);
    void lightThemeIdChanged(const QString &id);
    void darkThemeIdChanged(const QString &id);
    void systemIsDarkChanged(bool dark);
    // After any change that gave currentTheme() another theme.
    void currentThemeChanged();

private:
    void migrateAppearanceMode();
    void desktopAppearanceChanged();
    void setStoredId(QString &field, const QString &key, const QString &id,
                     void (ThemeManager::*changed)(const QString &));
    void notifyCurrentTheme(const QString &previousId);

    Settings &m_settings;
    DesktopAppearance &m_desktop;
    ApplicationAppearance &m_application;
    bool m_followSystem = true;
    QString m_selectedThemeId;
    QString m_lightThemeId;
    QString m_darkThemeId;
    bool m_systemIsDark = false;
};

} // namespace tessaly
