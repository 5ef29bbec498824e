/*
 * Keeps three things in step: the stored theme choices, the desktop's light or dark preference and
 * the appearance set on the application. The current theme is not held anywhere; currentTheme()
 * derives it on each call from the choices and m_systemIsDark. A change therefore notes the
 * current id first, then updates the member, applies the appearance where it matters, and emits
 * the specific signal before currentThemeChanged. The setters also write to the settings, while
 * the desktop preference stays in memory.
 */
#include "ThemeManager.h"

#include "platform/ApplicationAppearance.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/PortalDesktopAppearance.h"
#include "platform/Settings.h"

#include <QDBusConnection>

#include <cmath>

namespace tessaly {

namespace {

const QString followSystemKey = QStringLiteral("themeFollowSystem");
const QString selectedIdKey = QStringLiteral("themeSelectedId");
const QString lightIdKey = QStringLiteral("themeLightId");
const QString darkIdKey = QStringLiteral("themeDarkId");
const QString migratedKey = QStringLiteral("themeMigrated");
const QString appearanceModeKey = QStringLiteral("appearanceMode");

const QString systemLightId = QStringLiteral("system-light");
const QString systemDarkId = QStringLiteral("system-dark");

// The earlier setting was an integer; read it as one whatever it holds.
int integerValue(const Settings &settings, const QString &key)
{
    // Truncation goes toward zero, so 2.9 reads as 2 and -0.5 as 0. NaN and the infinities have no
    // integer value and fall through to the Boolean test.
    if (const auto number = settings.numberValue(key); number && std::isfinite(*number))
        return int(std::trunc(*number));
    if (const auto flag = settings.boolValue(key))
        return *flag ? 1 : 0;
    // Zero lands in the default case of migrateAppearanceMode(), which means following the system.
    return 0;
}

} // namespace

ThemeManager &ThemeManager::shared()
{
    // Both appearance objects read the platform's palette before the manager
    // applies one of its own.
    static auto *desktop = new PortalDesktopAppearance(QDBusConnection::sessionBus());
    static auto *application = new PaletteApplicationAppearance(desktop);
    // The order matters: the application appearance takes the desktop one, and the manager keeps
    // references to both. All three are heap objects behind static pointers, so no destructor runs
    // at exit and the references stay valid.
    static auto *instance = new ThemeManager(Settings::shared(), *desktop, *application);
    return *instance;
}

ThemeManager::ThemeManager(Settings &settings, DesktopAppearance &desktop, ApplicationAppearance &application,
                           QObject *parent)
    : QObject(parent), m_settings(settings), m_desktop(desktop), m_application(application)
{
    // Has to come before the reads below, because it may write two of the keys they use. An
    // earlier value of 2 thus takes effect in this same start, as false and "system-dark".
    migrateAppearanceMode();
    // "themeFollowSystem" counts only when it holds a Boolean.
    m_followSystem = m_settings.boolValue(followSystemKey).value_or(true);
    // The ids are kept as stored, even unknown ones. Only Theme::named() replaces them, when a
    // theme is looked up.
    m_selectedThemeId = m_settings.stringValue(selectedIdKey).value_or(systemLightId);
    m_lightThemeId = m_settings.stringValue(lightIdKey).value_or(systemLightId);
    m_darkThemeId = m_settings.stringValue(darkIdKey).value_or(systemDarkId);
    m_systemIsDark = m_desktop.isDark();
    // Queued, like any outside notification: it is handled on this thread's
    // event loop and dropped once the manager is gone.
    connect(&m_desktop, &DesktopAppearance::darkChanged, this, &ThemeManager::desktopAppearanceChanged,
            Qt::QueuedConnection);
    applyAppearance();
}

void ThemeManager::migrateAppearanceMode()
{
    // A missing or non-Boolean mark compares unequal to true, so the conversion goes on.
    if (m_settings.boolValue(migratedKey) == true)
        return;
    // Without the earlier setting nothing is written, so the check runs
    // again at the next start.
    if (!m_settings.contains(appearanceModeKey))
        return;
    switch (integerValue(m_settings, appearanceModeKey)) {
    case 1:
        m_settings.setBool(followSystemKey, false);
        m_settings.setString(selectedIdKey, systemLightId);
        break;
    case 2:
        m_settings.setBool(followSystemKey, false);
        m_settings.setString(selectedIdKey, systemDarkId);
        break;
    default:
        m_settings.setBool(followSystemKey, true);
        break;
    }
    // Set after the choices are written. From then on the earlier setting, which stays in place,
    // can no longer overwrite what the user chooses later.
    m_settings.setBool(migratedKey, true);
}

const Theme &ThemeManager::currentTheme() const
{
    if (!m_followSystem)
        return Theme::named(m_selectedThemeId);
    return Theme::named(m_systemIsDark ? m_darkThemeId : m_lightThemeId);
}

void ThemeManager::applyAppearance()
{
    const Theme &theme = currentTheme();
    // This tests the resolved theme and not the stored id, so an unknown selected id is treated as
    // System Light here.
    if (theme.id() == systemLightId || theme.id() == systemDarkId) {
        if (m_followSystem)
            m_application.setAppearance(Appearance::system);
        else
            m_application.setAppearance(theme.id() == systemDarkId ? Appearance::dark : Appearance::light);
        return;
    }
    m_application.setAppearance(theme.isDark() ? Appearance::dark : Appearance::light);
}

void ThemeManager::setFollowSystem(bool follow)
{
    const bool changed = follow != m_followSystem;
    // A copy taken before the member changes; afterwards currentTheme() would already give the new
    // answer.
    const QString previousId = currentTheme().id();
    m_followSystem = follow;
    m_settings.setBool(followSystemKey, follow);
    applyAppearance();
    if (changed) {
        Q_EMIT followSystemChanged(follow);
        // Turning following on need not change the theme: if the selected id equals the pair's id
        // for the desktop's preference, only followSystemChanged goes out.
        notifyCurrentTheme(previousId);
    }
}

void ThemeManager::setSelectedThemeId(const QString &id)
{
    setStoredId(m_selectedThemeId, selectedIdKey, id, &ThemeManager::selectedThemeIdChanged);
}

void ThemeManager::setLightThemeId(const QString &id)
{
    setStoredId(m_lightThemeId, lightIdKey, id, &ThemeManager::lightThemeIdChanged);
}

void ThemeManager::setDarkThemeId(const QString &id)
{
    setStoredId(m_darkThemeId, darkIdKey, id, &ThemeManager::darkThemeIdChanged);
}

// The shared body of the three id setters. `field` refers to the member that currentTheme() reads,
// so the previous id must be taken before the assignment. Changing the dark id on a light desktop
// emits darkThemeIdChanged but leaves the current theme alone.
void ThemeManager::setStoredId(QString &field, const QString &key, const QString &id,
                               void (ThemeManager::*changed)(const QString &))
{
    const bool differs = field != id;
    const QString previousId = currentTheme().id();
    field = id;
    m_settings.setString(key, id);
    applyAppearance();
    if (differs) {
        Q_EMIT(this->*changed)(id);
        notifyCurrentTheme(previousId);
    }
}

void ThemeManager::desktopAppearanceChanged()
{
    const bool dark = m_desktop.isDark();
    // The preference is read when the queued call runs, so several notifications in a row may find
    // the same value; the repeats end here.
    if (dark == m_systemIsDark)
        return;
    const QString previousId = currentTheme().id();
    m_systemIsDark = dark;
    // Without following, the preference has no part in currentTheme(), so there is nothing to
    // apply, yet systemIsDarkChanged is still emitted.
    if (m_followSystem)
        applyAppearance();
    Q_EMIT systemIsDarkChanged(dark);
    notifyCurrentTheme(previousId);
}

void ThemeManager::notifyCurrentTheme(const QString &previousId)
{
    if (currentTheme().id() != previousId)
        Q_EMIT currentThemeChanged();
}

} // namespace tessaly

#include "moc_ThemeManager.cpp"
