/*
 * Holds the latest value of one key: the constructor fetches it with blocking calls, and
 * onSettingChanged() replaces it from then on. Without a connected bus the constructor returns
 * early, and the value stays invalid for the object's life.
 */
#include "PortalSetting.h"

#include "platform/Logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

#include <atomic>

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
    // Listening starts before the first read, so that a change made between the two is not missed.
    // A failure here does not stop the reading.
    if (!connection.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                            SLOT(onSettingChanged(QDBusMessage)))) {
        static std::atomic_bool logged = false;
        if (!logged.exchange(true))
            qCWarning(log::desktopPortal, "Cannot follow the desktop portal's setting changes: %s",
                      qUtf8Printable(connection.lastError().message()));
    }
    // ReadOne (version 2 of the interface) answers with the value itself;
    // portals without it only know Read.
    m_value = read(connection, QStringLiteral("ReadOne"), timeoutMs);
    // An unknown method, an unknown key and a timeout look the same here, so each leads to the
    // second call. A portal that never answers can hold the constructor for twice the timeout,
    // 2000 ms by default.
    if (!m_value.isValid())
        m_value = read(connection, QStringLiteral("Read"), timeoutMs);
}

QVariant PortalSetting::unwrapped(const QVariant &value)
{
    QVariant v = value;
    // Peels one layer a turn: a variant in a variant around the number 1 takes two turns. A value
    // without a wrapper comes back as it is.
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

void PortalSetting::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The portal signals changes of all its keys, so other keys are dropped here. The size is
    // checked first because at() must not be called past the end.
    if (arguments.size() < 3 || arguments.at(0).toString() != m_nameSpace || arguments.at(1).toString() != m_key)
        return;
    m_value = unwrapped(arguments.at(2));
    Q_EMIT valueChanged(m_value);
}

} // namespace tessaly

#include "moc_PortalSetting.cpp"
