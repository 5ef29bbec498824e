#include "PortalDesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace tessaly {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : DesktopAppearance(parent), m_paletteDark(paletteIsDark())
{
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    connection.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    const QDBusMessage reply = connection.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_portalDark = darkFromColorScheme(reply.arguments().constFirst());
}

bool PortalDesktopAppearance::isDark() const
{
    return m_portalDark.value_or(m_paletteDark);
}

std::optional<bool> PortalDesktopAppearance::darkFromColorScheme(const QVariant &value)
{
    QVariant v = value;
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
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

void PortalDesktopAppearance::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != appearanceNamespace || key != colorSchemeKey)
        return;
    update(darkFromColorScheme(value.variant()));
}

void PortalDesktopAppearance::update(std::optional<bool> portalDark)
{
    const bool wasDark = isDark();
    m_portalDark = portalDark;
    if (isDark() != wasDark)
        Q_EMIT darkChanged();
}

} // namespace tessaly
