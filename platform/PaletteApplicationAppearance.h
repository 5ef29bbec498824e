#pragma once

#include "platform/ApplicationAppearance.h"

#include <QPalette>

namespace tessaly {

class DesktopAppearance;

// Qt 6.4 has no colour-scheme setting, so a forced appearance is a light or
// dark palette given to the whole application. The system appearance gives
// back the palette the platform handed over at start, unless that palette
// disagrees with the desktop's light or dark preference (Qt's palette on
// many desktops stays light whatever the user chose): then our palette of
// the preferred kind stands in. Does nothing without a GUI application.
class PaletteApplicationAppearance : public ApplicationAppearance {
public:
    // The desktop preference, when given, must outlive this object.
    explicit PaletteApplicationAppearance(const DesktopAppearance *desktop = nullptr);

    void setAppearance(Appearance appearance) override;

    static QPalette lightPalette();
    static QPalette darkPalette();

private:
    const DesktopAppearance *m_desktop;
    QPalette m_platformPalette;
    bool m_hasGui = false;
};

} // namespace tessaly
