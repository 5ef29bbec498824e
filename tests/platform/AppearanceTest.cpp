/*
 * Checks how the dark or light choice is read from the desktop and how it is applied to the
 * application's palette. The portal tests cover decoding of the colour scheme value and the
 * fallback to the palette when no bus answers. The palette tests force an appearance, then return
 * to the system one. They all share the application-wide QGuiApplication palette, so a test that
 * changes it has to put it back.
 */
#include "platform/PaletteApplicationAppearance.h"
#include "platform/PortalDesktopAppearance.h"

#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

bool paletteLooksDark()
{
    // Lightness runs from 0 to 255, so 128 splits the range in half.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

TEST(PortalDesktopAppearance, ColorSchemeValues)
{
    // Only unsigned 1 and 2 give an answer, even when wrapped in one or two QDBusVariant layers.
    const std::pair<QVariant, std::optional<bool>> cases[] = {
        {QVariant(1u), true},
        {QVariant(2u), false},
        {QVariant(0u), std::nullopt}, // no preference
        {QVariant(3u), std::nullopt},
        {QVariant(1), std::nullopt}, // the portal sends an unsigned integer
        {QVariant(QStringLiteral("dark")), std::nullopt},
        {QVariant(), std::nullopt},
        {QVariant::fromValue(QDBusVariant(QVariant(1u))), true},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(2u))))), false},
    };
    for (const auto &[value, dark] : cases)
        EXPECT_EQ(PortalDesktopAppearance::darkFromColorScheme(value), dark) << value.typeName();
}

TEST(PortalDesktopAppearance, WithoutABusThePaletteDecides)
{
    const QDBusConnection noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("tessaly-no-bus"));
    // A live connection could answer in place of the palette.
    ASSERT_FALSE(noBus.isConnected());
    const QPalette before = QGuiApplication::palette();
    {
        PortalDesktopAppearance appearance(noBus);
        EXPECT_FALSE(appearance.isDark());
    }
    QGuiApplication::setPalette(PaletteApplicationAppearance::darkPalette());
    {
        PortalDesktopAppearance appearance(noBus);
        EXPECT_TRUE(appearance.isDark());
    }
    QGuiApplication::setPalette(before);
    // Qt keeps a named connection registered until it is disconnected by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("tessaly-no-bus"));
}

TEST(PaletteApplicationAppearance, ForcesAndGivesBackThePalette)
{
    const QColor platformWindow = QGuiApplication::palette().color(QPalette::Window);
    PaletteApplicationAppearance appearance;
    appearance.setAppearance(Appearance::dark);
    EXPECT_TRUE(paletteLooksDark());
    appearance.setAppearance(Appearance::light);
    EXPECT_FALSE(paletteLooksDark());
    EXPECT_NE(QGuiApplication::palette().color(QPalette::Window), PaletteApplicationAppearance::darkPalette().color(QPalette::Window));
    appearance.setAppearance(Appearance::dark);
    // Coming from dark, the platform colour can only match if the forced palette is really
    // dropped.
    appearance.setAppearance(Appearance::system);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), platformWindow);
}

class FixedDesktop : public DesktopAppearance {
public:
    bool isDark() const override { return dark; }
    bool dark = false;
};

TEST(PaletteApplicationAppearance, SystemFollowsTheDesktopWhereThePlatformPaletteDoesNot)
{
    const QPalette before = QGuiApplication::palette();
    // With a dark start, the later dark result would not prove that the desktop was asked.
    ASSERT_FALSE(paletteLooksDark()); // the offscreen platform's palette is light
    FixedDesktop desktop;
    PaletteApplicationAppearance appearance(&desktop);
    desktop.dark = true;
    appearance.setAppearance(Appearance::system);
    EXPECT_TRUE(paletteLooksDark());
    desktop.dark = false;
    // Changing the plain field notifies nobody, so system is set again to have the desktop reread.
    appearance.setAppearance(Appearance::system);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
    QGuiApplication::setPalette(before);
}

} // namespace
