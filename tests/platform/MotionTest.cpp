/*
 * Checks how the desktop's animation setting becomes the reduceMotion flag, which is its inverse.
 * Raw values are first decoded on their own, then sent through a PortalSetting's change signal to
 * a PortalDesktopMotion. The connection used never reaches a bus, so the values come from the
 * tests alone.
 */
#include "platform/PortalDesktopMotion.h"
#include "platform/PortalSetting.h"

#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Puts a value inside a D-Bus variant; calling it twice gives the nested form.
QVariant wrapped(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

TEST(PortalDesktopMotion, EnableAnimationsValues)
{
    const std::pair<QVariant, std::optional<bool>> cases[] = {
        {QVariant(true), true},
        {QVariant(false), false},
        {wrapped(QVariant(false)), false},          // ReadOne and the change signal
        {wrapped(wrapped(QVariant(false))), false}, // Read of older portals
        {wrapped(wrapped(QVariant(true))), true},
        {QVariant(0u), std::nullopt},
        {QVariant(QStringLiteral("false")), std::nullopt},
        {QVariant(), std::nullopt}, // the portal does not know the key
    };
    // An empty optional means no usable answer, which is distinct from false: only a real bool
    // counts, so neither 0u nor the text "false" turns animations off.
    for (const auto &[value, enabled] : cases)
        EXPECT_EQ(PortalDesktopMotion::animationsEnabled(value), enabled) << value.typeName();
}

struct NoBus : ::testing::Test {
    const QString name = QStringLiteral("tessaly-motion-no-bus");
    // No socket exists at this path, so connecting fails whether or not the machine has a session
    // bus.
    const QDBusConnection bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name);
    ~NoBus() override { QDBusConnection::disconnectFromBus(name); }
};

TEST_F(NoBus, AnimationsStayOn)
{
    ASSERT_FALSE(bus.isConnected());
    PortalDesktopMotion motion(bus);
    EXPECT_FALSE(motion.reduceMotion());
}

TEST_F(NoBus, FollowsTheSettingAndSignalsOnlyChanges)
{
    auto *setting = new PortalSetting(bus, QStringLiteral("org.gnome.desktop.interface"),
                                      QStringLiteral("enable-animations"));
    EXPECT_FALSE(setting->value().isValid());
    PortalDesktopMotion motion(setting);
    QSignalSpy spy(&motion, &DesktopMotion::reduceMotionChanged);

    const std::pair<QVariant, bool> steps[] = {
        {QVariant(false), true},
        {QVariant(false), true},
        {QVariant(), false}, // the key went away: animations on again
        {QVariant(true), false},
        {QVariant(QStringLiteral("off")), false},
        {wrapped(QVariant(false)), true},
    };
    // Running totals after each step. The first false raises the count to 1 and its repeat adds
    // nothing; the missing value switches back, giving 2; true and the text "off" both leave
    // animations on; the wrapped false makes 3.
    const int expectedSignals[] = {1, 1, 2, 2, 2, 3};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        Q_EMIT setting->valueChanged(steps[i].first);
        EXPECT_EQ(motion.reduceMotion(), steps[i].second) << i;
        EXPECT_EQ(spy.count(), expectedSignals[i]) << i;
    }
}

} // namespace
