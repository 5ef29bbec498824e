/*
 * Keeps two colours and sends one of them out with each flash request; the setters compare before
 * they store, so a change signal means a different value.
 */
#include "WindowFlash.h"

#include "TessalyCore/SystemColors.h"

namespace tessaly {

WindowFlash::WindowFlash(QObject *parent)
    : QObject(parent)
    , m_successColor(defaultSuccessColor())
    , m_failureColor(defaultFailureColor())
{
}

RgbaColor WindowFlash::defaultSuccessColor() { return SystemColors::color(SystemColors::green, false); }

RgbaColor WindowFlash::defaultFailureColor() { return SystemColors::color(SystemColors::red, false); }

void WindowFlash::setSuccessColor(const RgbaColor &color)
{
    if (color == m_successColor)
        return;
    m_successColor = color;
    Q_EMIT successColorChanged();
}

void WindowFlash::setFailureColor(const RgbaColor &color)
{
    if (color == m_failureColor)
        return;
    m_failureColor = color;
    Q_EMIT failureColorChanged();
}

// The colour is picked at the time of the call, so setting a new one affects later flashes only.
void WindowFlash::flash(bool success) { Q_EMIT flashRequested(success ? m_successColor : m_failureColor); }

} // namespace tessaly

#include "moc_WindowFlash.cpp"
