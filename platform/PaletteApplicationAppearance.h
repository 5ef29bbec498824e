#pragma once

#include "platform/ApplicationAppearance.h"

#include <QPalette>

namespace tessaly {

// Qt 6.4 has no colour-scheme setting, so a forced appearance is a light or
// dark palette given to the whole application; the system appearance gives
// back the palette the platform handed over at start. Does nothing without a
// GUI application.
class PaletteApplicationAppearance : public ApplicationAppearance {
public:
    PaletteApplicationAppearance();

    void setAppearance(Appearance appearance) override;

    static QPalette lightPalette();
    static QPalette darkPalette();

private:
    QPalette m_platformPalette;
    bool m_hasGui = false;
};

} // namespace tessaly
