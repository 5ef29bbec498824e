#pragma once

#include "platform/DesktopMotion.h"

#include <QDBusConnection>
#include <QVariant>

#include <optional>

namespace tessaly {

class PortalSetting;

// The desktop's reduce-motion wish from GNOME's "enable-animations" key
// ("org.gnome.desktop.interface"), read through the desktop portal's
// settings and following its changes: motion is reduced exactly when the key
// holds the Boolean false. Without a session bus, without a portal, or when
// the portal does not know the key, animations count as enabled.
class PortalDesktopMotion : public DesktopMotion {
    Q_OBJECT
public:
    // Asks the portal on the given bus once, waiting at most timeoutMs per
    // call, and then listens for changes.
    explicit PortalDesktopMotion(const QDBusConnection &bus, int timeoutMs = 1000, QObject *parent = nullptr);
    // Follows `setting` (which it takes over as a child), for tests and for
    // callers that read the key themselves.
    explicit PortalDesktopMotion(PortalSetting *setting, QObject *parent = nullptr);

    bool reduceMotion() const override;

    // Whether an "enable-animations" value enables animations; none unless
    // it is a Boolean. Nested D-Bus variants are unwrapped.
    static std::optional<bool> animationsEnabled(const QVariant &value);

private:
    void update(const QVariant &value);

    bool m_reduceMotion = false;
};

} // namespace tessaly
