/*
 * Answers from two sources: the portal's value, which can come and go, and the palette's
 * lightness, taken once at construction. Create this before a palette is forced on the
 * application, or the fallback would report the forced one. The first value is stored directly,
 * later ones through update().
 */
#include "PortalDesktopAppearance.h"

#include "platform/PortalSetting.h"

#include <QGuiApplication>
#include <QPalette>

namespace tessaly {

PortalDesktopAppearance::PortalDesktopAppearance(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : DesktopAppearance(parent), m_paletteDark(paletteIsDark())
{
    auto *setting = new PortalSetting(bus, QStringLiteral("org.freedesktop.appearance"),
                                      QStringLiteral("color-scheme"), timeoutMs, this);
    m_portalDark = darkFromColorScheme(setting->value());
    connect(setting, &PortalSetting::valueChanged, this,
            [this](const QVariant &value) { update(darkFromColorScheme(value)); });
}

bool PortalDesktopAppearance::isDark() const
{
    return m_portalDark.value_or(m_paletteDark);
}

std::optional<bool> PortalDesktopAppearance::darkFromColorScheme(const QVariant &value)
{
    const QVariant v = PortalSetting::unwrapped(value);
    if (v.metaType().id() != QMetaType::UInt)
        return std::nullopt;
    switch (v.toUInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

bool PortalDesktopAppearance::paletteIsDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Compares the resulting answers, not the portal's values: when a light palette stood in and the
// portal now says light, the answer stays false and no signal goes out.
void PortalDesktopAppearance::update(std::optional<bool> portalDark)
{
    const bool wasDark = isDark();
    m_portalDark = portalDark;
    if (isDark() != wasDark)
        Q_EMIT darkChanged();
}

} // namespace tessaly

#include "moc_PortalDesktopAppearance.cpp"
