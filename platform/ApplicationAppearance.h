#pragma once

#include "platform/Appearance.h"

namespace tessaly {

// Sets the appearance of the application's own controls as a whole.
class ApplicationAppearance {
public:
    virtual ~ApplicationAppearance() = default;
    virtual void setAppearance(Appearance appearance) = 0;
};

} // namespace tessaly
