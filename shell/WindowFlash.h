#pragma once

#include "TessalyCore/RgbaColor.h"

#include <QObject>

namespace tessaly {

// The brief coloured flash of one main window after an action succeeded or
// failed. The model only chooses the colour; the window's flash overlay
// draws it when flashRequested arrives. Each window has its own flash and
// its overlay listens to that one only, so a flash always shows on the
// window whose action caused it, whichever window is active.
//
// The colours start as the desktop's green and red; the window's set-up
// replaces them from the theme. Assigning the colour a field already holds
// signals nothing.
//
// Main thread only.
class WindowFlash : public QObject {
    Q_OBJECT
public:
    explicit WindowFlash(QObject *parent = nullptr);

    static RgbaColor defaultSuccessColor();
    static RgbaColor defaultFailureColor();

    RgbaColor successColor() const { return m_successColor; }
    void setSuccessColor(const RgbaColor &color);
    RgbaColor failureColor() const { return m_failureColor; }
    void setFailureColor(const RgbaColor &color);

    // Asks this window's overlay to flash in the success or failure colour.
    void flash(bool success);

Q_SIGNALS:
    void successColorChanged();
    void failureColorChanged();
    void flashRequested(const tessaly::RgbaColor &color);

private:
    RgbaColor m_successColor;
    RgbaColor m_failureColor;
};

} // namespace tessaly
