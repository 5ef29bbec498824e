#include "PortalSetting.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace tessaly {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

PortalSetting::PortalSetting(const QDBusConnection &bus, QString nameSpace, QString key, int timeoutMs,
                             QObject *parent)
    : QObject(parent), m_nameSpace(std::move(nameSpace)), m_key(std::move(key))
{
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    connection.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // ReadOne (version 2 of the interface) answers with the value itself;
    // portals without it only know Read.
    m_value = read(connection, QStringLiteral("ReadOne"), timeoutMs);
    if (!m_value.isValid())
        m_value = read(connection, QStringLiteral("Read"), timeoutMs);
}

QVariant PortalSetting::unwrapped(const QVariant &value)
{
    QVariant v = value;
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

QVariant PortalSetting::read(QDBusConnection &connection, const QString &method, int timeoutMs) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << m_nameSpace << m_key;
    const QDBusMessage reply = connection.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrapped(reply.arguments().constFirst());
}

void PortalSetting::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != m_nameSpace || key != m_key)
        return;
    m_value = unwrapped(value.variant());
    Q_EMIT valueChanged(m_value);
}

} // namespace tessaly

#include "moc_PortalSetting.cpp"
