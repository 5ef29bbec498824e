/*
 * Reduces the setting's value to one flag and signals when the flag flips. The first constructor
 * only creates the setting and passes it to the second, which does the work for both.
 */
#include "PortalDesktopMotion.h"

#include "platform/PortalSetting.h"

namespace tessaly {

PortalDesktopMotion::PortalDesktopMotion(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : PortalDesktopMotion(new PortalSetting(bus, QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), timeoutMs),
                          parent)
{
}

PortalDesktopMotion::PortalDesktopMotion(PortalSetting *setting, QObject *parent) : DesktopMotion(parent)
{
    // The setting arrives without a parent from the first constructor; as a child it is deleted
    // with this object.
    setting->setParent(this);
    update(setting->value());
    connect(setting, &PortalSetting::valueChanged, this, &PortalDesktopMotion::update);
}

bool PortalDesktopMotion::reduceMotion() const
{
    return m_reduceMotion;
}

std::optional<bool> PortalDesktopMotion::animationsEnabled(const QVariant &value)
{
    const QVariant v = PortalSetting::unwrapped(value);
    if (v.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

void PortalDesktopMotion::update(const QVariant &value)
{
    // A value that is no Boolean also ends an earlier reduction: after false, an invalid value
    // turns the flag off and signals.
    const bool reduce = !animationsEnabled(value).value_or(true);
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

} // namespace tessaly

#include "moc_PortalDesktopMotion.cpp"
