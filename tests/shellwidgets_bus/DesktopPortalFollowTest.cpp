// Main windows follow the desktop's light or dark preference and its wish
// for reduced motion while they run: a stand-in for the desktop portal on
// the test's private session bus answers the settings it is asked for and
// signals their changes as the portal does.

#include "browser/widgets/NoteBrowserView.h"
#include "capture/QuickCaptureService.h"
#include "chrome/AnimatedValue.h"
#include "export/URLActionHandler.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/PortalDesktopAppearance.h"
#include "platform/PortalDesktopMotion.h"
#include "shell/MainWindowController.h"
#include "shell/widgets/MainWindow.h"
#include "shell/widgets/MainWindowServices.h"
#include "shell/widgets/SplitPaneView.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include "Contrast.h"
#include "PixelSearch.h"
#include "ScopedEnvironment.h"
#include "TempSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using namespace tessaly;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

// The portal's settings object: ReadOne answers with the value held, an
// unknown key with the portal's error. It answers on a thread of its own,
// so that the program's blocking reads at start get their answers.
class SettingsObject : public QDBusVirtualObject {
public:
    void set(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        const QMutexLocker locker(&m_mutex);
        m_values.insert(nameSpace + u'\n' + key, value);
    }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != settingsInterface || message.member() != QLatin1String("ReadOne")
            || message.arguments().size() != 2)
            return false;
        const QString name = message.arguments().at(0).toString() + u'\n' + message.arguments().at(1).toString();
        QVariant value;
        {
            const QMutexLocker locker(&m_mutex);
            value = m_values.value(name);
        }
        connection.send(value.isValid()
                            ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                            : message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                       QStringLiteral("Requested setting not found")));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

private:
    QMutex m_mutex;
    QHash<QString, QVariant> m_values;
};

// The stand-in portal: a connection of its own to the session bus that owns
// the portal's name, and the settings object on its thread.
class PortalStandIn {
public:
    PortalStandIn()
    {
        m_thread.start();
        m_object.moveToThread(&m_thread);
    }
    ~PortalStandIn()
    {
        m_bus.unregisterObject(portalPath);
        m_bus.unregisterService(portalService);
        QDBusConnection::disconnectFromBus(name);
        m_thread.quit();
        m_thread.wait();
    }
    bool start()
    {
        return m_bus.isConnected() && m_bus.registerService(portalService)
            && m_bus.registerVirtualObject(portalPath, &m_object);
    }
    void set(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        m_object.set(nameSpace, key, value);
    }
    // Changes the value and signals it, as the portal does.
    bool change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        set(nameSpace, key, value);
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        return m_bus.send(signal);
    }

private:
    const QString name = QStringLiteral("tessaly-portal-stand-in");
    QThread m_thread;
    SettingsObject m_object;
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
};

class DesktopPortalFollowTest : public test::TempSettingsTest {
protected:
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
        portal.set(appearance, colorScheme, 2u);
        portal.set(gnomeInterface, enableAnimations, true);
        ASSERT_TRUE(portal.start());
        // Every prefix on: comments among them.
        settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
        database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                                 settings.get());
        for (int i = 0; i < 3; ++i) {
            Note note(QStringLiteral("Note %1").arg(i));
            // Lines whose style sets a font (a heading, a comment) and a
            // line the caret stands on that has none.
            note.rawText = QStringLiteral("plain\n# Plan the week\n/ a comment to read");
            database->saveNote(note);
        }
        // The setting under test listens first: once one listener's
        // connection has made QtDBus register the signal's types, a later one
        // would succeed where the first failed.
        if (motionFirst)
            motion = std::make_unique<PortalDesktopMotion>(QDBusConnection::sessionBus());
        desktop = std::make_unique<PortalDesktopAppearance>(QDBusConnection::sessionBus());
        application = std::make_unique<PaletteApplicationAppearance>(desktop.get());
        if (!motion)
            motion = std::make_unique<PortalDesktopMotion>(QDBusConnection::sessionBus());
        themes = std::make_unique<ThemeManager>(*settings, *desktop, *application);
        capture = std::make_unique<QuickCaptureService>(*settings, database.get());
        for (int number : {1, 2}) {
            auto window = std::make_unique<MainWindow>(MainWindowServices{.database = *database,
                                                                          .settings = *settings,
                                                                          .themes = *themes,
                                                                          .capture = *capture,
                                                                          .urlActions = urlActions,
                                                                          .motion = motion.get()},
                                                       number);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->resize(900, 600);
            QSignalSpy shown(window.get(), &MainWindow::firstNoteShown);
            window->show();
            ASSERT_TRUE(shown.wait(10000));
            windows.push_back(std::move(window));
        }
    }
    void TearDown() override
    {
        for (const auto &window : windows)
            window->close();
        windows.clear();
    }

    // The editor's background as drawn in the window.
    static QRgb editorBackground(MainWindow &window)
    {
        const QImage editor = window.splitPane().leftPane()->grab().toImage();
        return editor.pixelColor(editor.width() - 12, editor.height() / 2).rgb();
    }
    // Whether a search started in the window's note browser fades its rows.
    static bool browserAnimates(MainWindow &window)
    {
        window.controller().openBrowser();
        auto *browser = window.findChild<NoteBrowserView *>();
        EXPECT_TRUE(browser && browser->isVisible());
        if (!browser)
            return false;
        browser->toggleSearch();
        const bool running = browser->rowFade().isRunning();
        browser->rowFade().setValue(0);
        browser->toggleSearch();
        browser->rowFade().setValue(0);
        window.controller().closeBrowser();
        return running;
    }

    bool motionFirst = false;
    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()};
    PortalStandIn portal;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<PortalDesktopAppearance> desktop;
    std::unique_ptr<PaletteApplicationAppearance> application;
    std::unique_ptr<PortalDesktopMotion> motion;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<QuickCaptureService> capture;
    URLActionHandler urlActions;
    std::vector<std::unique_ptr<MainWindow>> windows;
};

TEST_F(DesktopPortalFollowTest, EveryWindowFollowsTheDesktopsLightOrDarkAsItChanges)
{
    ASSERT_TRUE(themes->followSystem());
    EXPECT_FALSE(desktop->isDark());
    const struct {
        unsigned scheme;
        const char *theme;
    } steps[] = {{1, "system-dark"}, {2, "system-light"}, {1, "system-dark"}, {0, "system-light"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.scheme);
        ASSERT_TRUE(portal.change(appearance, colorScheme, step.scheme));
        const QRgb expected = Theme::named(QString::fromUtf8(step.theme)).color(Theme::editorBackground).rgb();
        for (const auto &window : windows) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            EXPECT_TRUE(QTest::qWaitFor([&] { return themes->currentTheme().id() == QString::fromUtf8(step.theme)
                                                     && editorBackground(*window) == expected; },
                                        10000))
                << QColor(editorBackground(*window)).name().toStdString();
        }
    }
}

// Every line of the note each window shows takes the new theme's colours,
// headings and comments too, whose colours the editor's layout keeps with
// the lines it has laid out: as the desktop changes, and when a theme is
// chosen.
TEST_F(DesktopPortalFollowTest, EveryWindowRecoloursTheLinesOfItsNoteAsTheDesktopChanges)
{
    ASSERT_TRUE(themes->followSystem());
    // Whether the window's editor shows the colour of the role in `drawn`
    // over the current theme's background.
    const auto shows = [this](MainWindow &window, Theme::Role role, const Theme &drawn) {
        const QColor background = themes->currentTheme().color(Theme::editorBackground);
        return test::holdsColour(window.splitPane().leftPane()->grab().toImage(),
                                 test::over(drawn.color(role), background));
    };
    for (const auto &window : windows) {
        ASSERT_TRUE(shows(*window, Theme::heading, themes->currentTheme()));
        ASSERT_TRUE(shows(*window, Theme::comment, themes->currentTheme()));
    }
    // The desktop turning dark and light, then a theme chosen by hand (a
    // tile of the settings, in whichever window).
    const auto desktopTurns = [this](unsigned scheme) {
        return [this, scheme] { ASSERT_TRUE(portal.change(appearance, colorScheme, scheme)); };
    };
    const struct {
        const char *name;
        std::function<void()> change;
        const char *theme;
    } steps[] = {{"dark desktop", desktopTurns(1), "system-dark"},
                 {"light desktop", desktopTurns(2), "system-light"},
                 {"dark desktop again", desktopTurns(1), "system-dark"},
                 {"a theme chosen",
                  [this] {
                      themes->setFollowSystem(false);
                      themes->setSelectedThemeId(QStringLiteral("paper"));
                  },
                  "paper"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const Theme before = themes->currentTheme();
        const Theme after = Theme::named(QString::fromUtf8(step.theme));
        step.change();
        for (const auto &window : windows) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            EXPECT_TRUE(QTest::qWaitFor([&] { return themes->currentTheme().id() == after.id()
                                                     && shows(*window, Theme::heading, after)
                                                     && shows(*window, Theme::comment, after); },
                                        10000));
            EXPECT_FALSE(shows(*window, Theme::heading, before));
        }
    }
}

struct ReducedMotionFollowTest : DesktopPortalFollowTest {
    ReducedMotionFollowTest() { motionFirst = true; }
};

TEST_F(ReducedMotionFollowTest, EveryWindowFollowsTheDesktopsReducedMotionAsItChanges)
{
    for (const auto &window : windows)
        EXPECT_TRUE(browserAnimates(*window));
    for (const bool animations : {false, true}) {
        SCOPED_TRACE(animations);
        ASSERT_TRUE(portal.change(gnomeInterface, enableAnimations, animations));
        ASSERT_TRUE(QTest::qWaitFor([&] { return motion->reduceMotion() == !animations; }, 10000));
        for (const auto &window : windows)
            EXPECT_EQ(browserAnimates(*window), animations);
    }
}

} // namespace
