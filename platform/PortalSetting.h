#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

class QDBusMessage;

namespace tessaly {

// One key of the desktop portal's settings interface
// (org.freedesktop.portal.Settings), read once at construction and followed
// through the portal's SettingChanged signal.
//
// Values are handed out unwrapped: the portal's Read method answers with a
// variant that older portals wrap once more, and ReadOne (asked first) and
// the change signal with a single variant. A bus that is not connected, a
// missing portal and a key the portal does not know all give an invalid
// value, quietly. A change signal that cannot be listened to is logged, once
// for the process.
//
// Main thread only (the change signal is delivered on the thread the object
// lives in).
class PortalSetting : public QObject {
    Q_OBJECT
public:
    // Asks the portal on `bus`, waiting at most timeoutMs per call, then
    // listens for changes of this key.
    PortalSetting(const QDBusConnection &bus, QString nameSpace, QString key, int timeoutMs = 1000,
                  QObject *parent = nullptr);

    // The value last read or signalled; invalid when the portal has none.
    const QVariant &value() const { return m_value; }

    // `value` without any D-Bus variant wrapped around it.
    static QVariant unwrapped(const QVariant &value);

Q_SIGNALS:
    // The portal signalled a new value for this key (unwrapped); value()
    // already answers with it.
    void valueChanged(const QVariant &value);

private Q_SLOTS:
    // The whole message: a slot naming the signal's argument types needs
    // their D-Bus types registered before the connection is made, and
    // QDBusVariant is not, so QtDBus refuses such a connection.
    void onSettingChanged(const QDBusMessage &message);

private:
    QVariant read(QDBusConnection &connection, const QString &method, int timeoutMs) const;

    const QString m_nameSpace;
    const QString m_key;
    QVariant m_value;
};

} // namespace tessaly
