/*
 * Checks how a theme is chosen from stored settings and the desktop's light or dark state, and
 * which appearance is then pushed to the application. Each test seeds a JSON file in a temporary
 * directory, or leaves it absent, then starts a manager over it with a fake desktop and a
 * recording application. Results are read from three sides: the manager's getters and signals, the
 * list of appearances applied, and the file read again through a separate settings object. Desktop
 * switches reach the manager through the event loop, so tests process events before looking at the
 * result.
 */
#include "themes/ThemeManager.h"

#include "platform/ApplicationAppearance.h"
#include "platform/DesktopAppearance.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

class FakeDesktop : public DesktopAppearance {
public:
    bool isDark() const override { return dark; }
    // Emits the signal even when the value is unchanged. Writing `dark` directly changes the state
    // silently, which suits a desktop that is already dark before the manager starts.
    void switchTo(bool isDark)
    {
        dark = isDark;
        Q_EMIT darkChanged();
    }
    bool dark = false;
};

class RecordingApplication : public ApplicationAppearance {
public:
    void setAppearance(Appearance appearance) override { applied.push_back(appearance); }
    // Grows across restarts within one test, so counts are compared with a size taken beforehand.
    std::vector<Appearance> applied;
};

// A settings file seeded with JSON text, and a manager over it.
class ThemeManagerTest : public ::testing::Test {
protected:
    // Opening for writing truncates the file, so each seed replaces the previous one whole. The
    // file is closed, and its bytes flushed, when `file` leaves scope, before start() reads it.
    void seed(const QByteArray &json)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    // The old Settings is destroyed before the old manager is replaced, so a test that starts
    // again resets `manager` first.
    ThemeManager &start()
    {
        settings = std::make_unique<Settings>(path());
        manager = std::make_unique<ThemeManager>(*settings, desktop, application);
        return *manager;
    }
    // What a later start would read.
    Settings stored() const { return Settings(path()); }
    // Needs at least one applied appearance, so it is called only after start().
    Appearance lastApplied() const { return application.applied.back(); }

    // Members are destroyed in reverse order: the manager goes before the settings, application
    // and desktop it was given, and the directory goes last.
    QTemporaryDir dir;
    FakeDesktop desktop;
    RecordingApplication application;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ThemeManager> manager;
};

TEST_F(ThemeManagerTest, FirstStartFollowsTheDesktopAndWritesNothing)
{
    ThemeManager &m = start();
    EXPECT_TRUE(m.followSystem());
    EXPECT_EQ(m.selectedThemeId(), "system-light");
    EXPECT_EQ(m.lightThemeId(), "system-light");
    EXPECT_EQ(m.darkThemeId(), "system-dark");
    EXPECT_EQ(m.currentTheme().id(), "system-light");
    // Comparing the whole list also proves that starting applies the appearance exactly once.
    ASSERT_EQ(application.applied, std::vector<Appearance>{Appearance::system});
    EXPECT_FALSE(QFile::exists(path()));

    // No signal is emitted here, so the dark theme can only come from the desktop's state being
    // read at start.
    manager.reset();
    desktop.dark = true;
    EXPECT_EQ(start().currentTheme().id(), "system-dark");
}

TEST_F(ThemeManagerTest, MigratesTheEarlierAppearanceModeOnce)
{
    struct Case {
        QByteArray mode;
        bool follow;
        const char *selected;
        Appearance appearance;
    };
    // Modes 1 and 2 override the seeded theme keys: mode 2 turns following off and replaces
    // "paper" with "system-dark". Modes 0 and 3 leave both keys as seeded, and following the
    // default system pair gives Appearance::system.
    const Case cases[] = {
        {"1", false, "system-light", Appearance::light},
        {"2", false, "system-dark", Appearance::dark},
        {"0", true, "paper", Appearance::system},
        {"3", true, "paper", Appearance::system},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        manager.reset();
        seed("{\"appearanceMode\": " + c.mode + ", \"themeFollowSystem\": true, \"themeSelectedId\": \"paper\"}");
        ThemeManager &m = start();
        EXPECT_EQ(m.followSystem(), c.follow);
        EXPECT_EQ(m.selectedThemeId(), c.selected);
        EXPECT_EQ(lastApplied(), c.appearance);
        const Settings after = stored();
        EXPECT_EQ(after.boolValue("themeMigrated"), true);
        EXPECT_EQ(after.boolValue("themeFollowSystem"), c.follow);
        EXPECT_EQ(after.stringValue("themeSelectedId"), c.selected);
        // Migration leaves the earlier key in place, so "themeMigrated" is what stops it from
        // running again.
        EXPECT_EQ(after.numberValue("appearanceMode"), c.mode.toDouble());
    }
}

TEST_F(ThemeManagerTest, MigrationDoneOrNothingToMigrate)
{
    seed(R"({"appearanceMode": 2, "themeMigrated": true})");
    ThemeManager &m = start();
    EXPECT_TRUE(m.followSystem());
    EXPECT_EQ(m.selectedThemeId(), "system-light");
    // The key is still absent, so following comes from the default and not from a stored value.
    EXPECT_EQ(stored().boolValue("themeFollowSystem"), std::nullopt);

    // Without the earlier setting nothing is marked, so a later start still checks.
    manager.reset();
    seed(R"({"themeSelectedId": "dracula"})");
    start();
    EXPECT_FALSE(stored().contains("themeMigrated"));
}

TEST_F(ThemeManagerTest, FollowSystemCountsOnlyAsABoolean)
{
    // Were the number 0 taken as false, "dracula" would become current; a value of another type
    // counts as absent, and following stays on.
    for (const QByteArray &value : {QByteArray("\"false\""), QByteArray("0"), QByteArray("{\"$data\": \"AA==\"}")}) {
        SCOPED_TRACE(value.toStdString());
        manager.reset();
        seed("{\"themeFollowSystem\": " + value + ", \"themeSelectedId\": \"dracula\"}");
        EXPECT_TRUE(start().followSystem());
        EXPECT_EQ(manager->currentTheme().id(), "system-light");
    }
    manager.reset();
    seed(R"({"themeFollowSystem": false, "themeSelectedId": "dracula"})");
    EXPECT_EQ(start().currentTheme().id(), "dracula");
    EXPECT_EQ(lastApplied(), Appearance::dark);
}

TEST_F(ThemeManagerTest, UnknownIdResolvesToSystemLightAndStaysStored)
{
    seed(R"({"themeFollowSystem": false, "themeSelectedId": "gone-theme", "themeLightId": 7})");
    ThemeManager &m = start();
    EXPECT_EQ(m.selectedThemeId(), "gone-theme");
    EXPECT_EQ(m.lightThemeId(), "system-light"); // not text: the default
    EXPECT_EQ(m.currentTheme().id(), "system-light");
    EXPECT_EQ(lastApplied(), Appearance::light);
    // Falling back affects only what is shown; the unknown id is not overwritten in the file.
    EXPECT_EQ(stored().stringValue("themeSelectedId"), "gone-theme");
}

TEST_F(ThemeManagerTest, SettersStoreAndReapplyEvenWhenEqual)
{
    ThemeManager &m = start();
    QSignalSpy followSpy(&m, &ThemeManager::followSystemChanged);
    QSignalSpy selectedSpy(&m, &ThemeManager::selectedThemeIdChanged);
    QSignalSpy currentSpy(&m, &ThemeManager::currentThemeChanged);
    size_t applied = application.applied.size();

    // Following is already on by default, so no signal comes, yet the key is written and the
    // appearance applied once more.
    m.setFollowSystem(true);
    EXPECT_EQ(application.applied.size(), ++applied);
    EXPECT_EQ(followSpy.count(), 0);
    EXPECT_EQ(stored().boolValue("themeFollowSystem"), true);

    // Selecting while following stores and re-applies but changes nothing seen.
    m.setSelectedThemeId("ember");
    EXPECT_EQ(application.applied.size(), ++applied);
    EXPECT_EQ(selectedSpy.count(), 1);
    EXPECT_EQ(currentSpy.count(), 0);
    EXPECT_EQ(m.currentTheme().id(), "system-light");
    EXPECT_EQ(stored().stringValue("themeSelectedId"), "ember");

    // The current theme goes from "system-light" to the "ember" stored earlier, so both signals
    // fire once.
    m.setFollowSystem(false);
    EXPECT_EQ(followSpy.count(), 1);
    ASSERT_EQ(currentSpy.count(), 1);
    EXPECT_EQ(m.currentTheme().id(), "ember");
    EXPECT_EQ(lastApplied(), Appearance::dark);

    m.setSelectedThemeId("ember");
    EXPECT_EQ(selectedSpy.count(), 1);
    EXPECT_EQ(currentSpy.count(), 1);

    m.setSelectedThemeId("system-light");
    EXPECT_EQ(lastApplied(), Appearance::light);
    m.setLightThemeId("paper");
    m.setDarkThemeId("midnight");
    const Settings after = stored();
    EXPECT_EQ(after.stringValue("themeLightId"), "paper");
    EXPECT_EQ(after.stringValue("themeDarkId"), "midnight");
    EXPECT_EQ(after.boolValue("themeFollowSystem"), false);
}

TEST_F(ThemeManagerTest, FollowsTheDesktopAlsoUnderAForcedPair)
{
    seed(R"({"themeLightId": "paper", "themeDarkId": "dracula"})");
    ThemeManager &m = start();
    // Following is on by default, but "paper" is not the system light theme, so light is forced
    // instead of Appearance::system.
    EXPECT_EQ(lastApplied(), Appearance::light);
    QSignalSpy darkSpy(&m, &ThemeManager::systemIsDarkChanged);
    QSignalSpy currentSpy(&m, &ThemeManager::currentThemeChanged);

    // The application forces light for Paper, yet the desktop's switch is seen.
    desktop.switchTo(true);
    EXPECT_FALSE(m.systemIsDark()); // delivered through the event loop
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.systemIsDark());
    EXPECT_EQ(darkSpy.count(), 1);
    EXPECT_EQ(m.currentTheme().id(), "dracula");
    EXPECT_EQ(currentSpy.count(), 1);
    EXPECT_EQ(lastApplied(), Appearance::dark);

    desktop.switchTo(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(m.currentTheme().id(), "paper");
    EXPECT_EQ(lastApplied(), Appearance::light);
}

TEST_F(ThemeManagerTest, DesktopChangeWithoutFollowingDoesNotReapply)
{
    seed(R"({"themeFollowSystem": false, "themeSelectedId": "nord-light"})");
    ThemeManager &m = start();
    // Taken after start(), so that only an application caused by the switch would change the
    // count.
    const size_t applied = application.applied.size();
    QSignalSpy currentSpy(&m, &ThemeManager::currentThemeChanged);
    desktop.switchTo(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.systemIsDark());
    EXPECT_EQ(application.applied.size(), applied);
    EXPECT_EQ(currentSpy.count(), 0);
}

TEST_F(ThemeManagerTest, SystemPairLeavesTheAppearanceToTheDesktop)
{
    ThemeManager &m = start();
    desktop.switchTo(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(m.currentTheme().id(), "system-dark");
    // Applying Appearance::dark here would pin the application to dark; the system pair hands over
    // Appearance::system even while the dark theme is current.
    EXPECT_EQ(lastApplied(), Appearance::system);

    // A change posted to a manager that is gone is dropped.
    manager.reset();
    desktop.switchTo(false);
    QCoreApplication::processEvents();
}

} // namespace
