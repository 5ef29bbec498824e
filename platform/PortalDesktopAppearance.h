#pragma once

#include "platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QVariant>

#include <optional>

namespace tessaly {

// The desktop's light or dark preference from the desktop portal's settings
// interface ("org.freedesktop.appearance", "color-scheme"), following its
// change signal. Where the portal does not answer (no session bus, no
// portal, or no preference set) the lightness of the application palette
// handed over at start decides.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    // Asks the portal on the given bus once, waiting at most timeoutMs, and
    // then listens for changes. A bus that is not connected is used quietly
    // as "no portal".
    explicit PortalDesktopAppearance(const QDBusConnection &bus, int timeoutMs = 1000, QObject *parent = nullptr);

    bool isDark() const override;

    // The preference a "color-scheme" value states: 1 dark, 2 light; none for
    // 0 (no preference) and anything else. Nested variants are unwrapped, as
    // the portal's Read method wraps its answer once more.
    static std::optional<bool> darkFromColorScheme(const QVariant &value);
    // Whether the application palette looks dark (window colour lightness
    // below the middle); false without a GUI application.
    static bool paletteIsDark();

private:
    void update(std::optional<bool> portalDark);

    const bool m_paletteDark;
    std::optional<bool> m_portalDark;
};

} // namespace tessaly
