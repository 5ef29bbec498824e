#pragma once

#include "platform/DesktopAppearance.h"

namespace tessaly::dev {

// A desktop that is always light, so that pictures and panels do not follow
// the machine's own appearance.
class LightDesktop : public DesktopAppearance {
public:
    bool isDark() const override { return false; }
};

} // namespace tessaly::dev
