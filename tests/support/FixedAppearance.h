#pragma once

#include "platform/ApplicationAppearance.h"
#include "platform/DesktopAppearance.h"

namespace tessaly::test {

// A desktop whose light or dark preference the test chooses.
class FixedDesktop : public DesktopAppearance {
public:
    explicit FixedDesktop(bool dark = false)
        : m_dark(dark)
    {
    }
    bool isDark() const override { return m_dark; }

private:
    bool m_dark;
};

// An application whose controls' appearance no test looks at.
class IgnoredApplication : public ApplicationAppearance {
public:
    void setAppearance(Appearance) override {}
};

} // namespace tessaly::test
