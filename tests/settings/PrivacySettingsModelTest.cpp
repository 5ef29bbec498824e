/*
 * Checks how build facts become display text, and how the privacy model connects two switches to
 * their stores. BuildInfo turns a JSON object and a URL into a version line and an optional home
 * page. PrivacySettingsModel reads and writes remote media straight through the settings store,
 * while the update switch takes its value from an Updater once and writes back on change. With no
 * suitable updater, the model offers the version line instead of the switch.
 */
#include "settings/BuildInfo.h"
#include "settings/PrivacySettingsModel.h"

#include "TempSettings.h"

#include "platform/NullUpdater.h"
#include "platform/RecordingUpdater.h"

#include <QJsonObject>
#include <QSignalSpy>

using namespace tessaly;

namespace {

// The en dash is built from its code point, so the expected texts don't depend on how the source
// file is encoded.
const QString dash(QChar(0x2013));

// Only a JSON string counts as a value: the number 1.2 and null both give a dash. An empty string
// is still text, so it leaves two spaces in "Version  (a1b2c3d)" rather than a dash.
TEST(BuildInfoTest, VersionLineShowsADashForEachValueThatIsMissingOrNotText)
{
    const QUrl home(QStringLiteral("https://tessaly.example/"));
    const struct {
        QJsonObject info;
        QString line;
    } cases[] = {
        {{{"version", "1.2"}, {"build", "34"}}, QStringLiteral("Version 1.2 (34)")},
        {{{"version", "1.2"}}, QStringLiteral("Version 1.2 (") + dash + QLatin1Char(')')},
        {{}, QStringLiteral("Version ") + dash + QStringLiteral(" (") + dash + QLatin1Char(')')},
        {{{"version", 1.2}, {"build", QJsonValue::Null}}, QStringLiteral("Version ") + dash + QStringLiteral(" (") + dash + QLatin1Char(')')},
        {{{"version", ""}, {"build", "a1b2c3d"}}, QStringLiteral("Version  (a1b2c3d)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildInfo::fromInfo(c.info, home).versionLine(), c.line) << c.line.toStdString();
}

TEST(BuildInfoTest, HomePageIsHttpsWithAHostOrNone)
{
    const struct {
        const char *url;
        const char *title; // empty: no home page
    } cases[] = {
        {"https://tessaly.example/", "tessaly.example"},
        {"https://www.example.org/tessaly?from=about", "www.example.org"},
        {"http://tessaly.example/", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"https:///nohost", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const BuildInfo info = BuildInfo::fromInfo({}, QUrl(QString::fromUtf8(c.url)));
        EXPECT_EQ(info.homepageTitle(), QLatin1String(c.title)) << c.url;
        // The first character of an empty C string is 0, so the title column alone also says
        // whether a home page is expected.
        EXPECT_EQ(info.homepage.isEmpty(), *c.title == 0) << c.url;
    }
    // The build's own values: the project's version and an https home page.
    const BuildInfo current = BuildInfo::current();
    // This has to be an ASSERT, because the lines below dereference the optional version.
    ASSERT_TRUE(current.version);
    EXPECT_TRUE(current.version->contains(QLatin1Char('.')));
    EXPECT_EQ(current.homepage.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(current.versionLine().startsWith(QStringLiteral("Version ") + *current.version + QStringLiteral(" (")));
}

class PrivacySettingsModelTest : public test::TempSettingsTest {
protected:
    // The home page is left empty, since the model tests use only the version line.
    const BuildInfo build = BuildInfo::fromInfo({{"version", "1.2"}, {"build", "34"}}, {});
};

TEST_F(PrivacySettingsModelTest, RemoteMediaIsOffUntilSetAndEveryFlipStoresABoolean)
{
    PrivacySettingsModel model(*settings, nullptr, build);
    EXPECT_FALSE(model.allowRemoteMedia());
    // Text under the key is not read as a boolean, so "yes" leaves remote media off. The write
    // comes before the spy exists and therefore isn't among the signals counted below.
    settings->setString(PrivacySettingsModel::allowRemoteMediaKey, QStringLiteral("yes"));
    EXPECT_FALSE(model.allowRemoteMedia());
    QSignalSpy changed(&model, &PrivacySettingsModel::allowRemoteMediaChanged);
    model.setAllowRemoteMedia(true);
    EXPECT_EQ(settings->boolValue(PrivacySettingsModel::allowRemoteMediaKey), std::optional(true));
    model.setAllowRemoteMedia(false);
    EXPECT_EQ(settings->boolValue(PrivacySettingsModel::allowRemoteMediaKey), std::optional(false));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    // A write from elsewhere shows too.
    settings->setBool(PrivacySettingsModel::allowRemoteMediaKey, true);
    // The model follows the store and not a copy of its own, so an outside write changes the value
    // and raises the third signal.
    EXPECT_TRUE(model.allowRemoteMedia());
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(PrivacySettingsModelTest, WithoutAnUpdaterThatChecksByItselfTheVersionStandsInUntouched)
{
    NullUpdater packaged;
    // The casts give both list entries the type Updater *. Without them the loop's initializer
    // list has no common element type and doesn't compile.
    for (Updater *updater : {static_cast<Updater *>(nullptr), static_cast<Updater *>(&packaged)}) {
        PrivacySettingsModel model(*settings, updater, build);
        EXPECT_EQ(model.updateCheck(), nullptr);
        EXPECT_EQ(model.updatesText(), std::optional(build.versionLine()));
    }
}

TEST_F(PrivacySettingsModelTest, UpdateSwitchIsSeededOnceAndWritesTheFlagOnEachChange)
{
    // The updater's flag starts as true, which is what the switch must show first.
    RecordingUpdater updater(true);
    PrivacySettingsModel model(*settings, &updater, build);
    ASSERT_NE(model.updateCheck(), nullptr);
    EXPECT_EQ(model.updatesText(), std::nullopt);
    // Showing reads the flag once and writes nothing.
    EXPECT_TRUE(model.updateCheck()->autoChecks());
    EXPECT_EQ(updater.reads(), 1);
    EXPECT_EQ(updater.writes(), 0);

    model.updateCheck()->setAutoChecks(false);
    EXPECT_FALSE(updater.flag());
    // Setting the value the switch already has must not reach the updater, so the write count
    // stays at 1.
    model.updateCheck()->setAutoChecks(false);
    EXPECT_EQ(updater.writes(), 1);
    model.updateCheck()->setAutoChecks(true);
    EXPECT_TRUE(updater.flag());
    EXPECT_EQ(updater.writes(), 2);
    // A change the updater makes itself shows only on the next showing.
    updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_TRUE(model.updateCheck()->autoChecks());
    EXPECT_EQ(updater.reads(), 1);
    // A new model stands for the next showing: it reads the flag afresh and gets false, while the
    // older model still shows the true it was set to.
    EXPECT_FALSE(PrivacySettingsModel(*settings, &updater, build).updateCheck()->autoChecks());
}

TEST_F(PrivacySettingsModelTest, SwitchOutlivingItsUpdaterWritesNothing)
{
    auto updater = std::make_unique<RecordingUpdater>(false);
    PrivacySettingsModel model(*settings, updater.get(), build);
    updater.reset();
    // The updater is already destroyed here, so the switch must not reach through its old pointer.
    // It still changes its own state from false to true.
    model.updateCheck()->setAutoChecks(true);
    EXPECT_TRUE(model.updateCheck()->autoChecks());
}

} // namespace
