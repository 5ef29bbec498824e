/*
 * Applies a stored number to a window as its opacity, once on construction and again whenever its
 * key changes.
 */
#include "WindowOpacity.h"

#include "platform/Settings.h"

#include <QWidget>

#include <cmath>

namespace tessaly {

WindowOpacity::WindowOpacity(QWidget *window, Settings &settings)
    : QObject(window), m_window(window), m_settings(&settings)
{
    connect(&settings, &Settings::changed, this, [this](const QString &key) {
        if (key == settingsKey)
            apply();
    });
    apply();
}

double WindowOpacity::fromStored(const Settings &settings)
{
    const double stored = settings.numberValue(settingsKey, 1.0);
    // Tested before the clamp, which would let NaN through; infinities also become 1.0. A finite
    // 0.2 is raised to 0.5.
    if (!std::isfinite(stored))
        return 1.0;
    return std::clamp(stored, minimum, 1.0);
}

void WindowOpacity::apply()
{
    if (m_settings)
        m_window->setWindowOpacity(fromStored(*m_settings));
}

} // namespace tessaly

#include "moc_WindowOpacity.cpp"
