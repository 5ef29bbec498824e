#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tessaly {

class Settings;

// Keeps a top-level window's opacity at the setting "windowOpacity" (1 is
// opaque), now and after every change of the setting. The whole window is
// made translucent by the window system, so the panes paint their own
// backgrounds opaque and the opacity is not applied twice. A desktop
// without a compositing manager shows the window opaque whatever the
// setting says.
//
// The appearance settings offer 50 to 100 %; a stored value outside that
// range (or not a number) is brought back into it, so that no stored value
// can make the window invisible.
class WindowOpacity : public QObject {
    Q_OBJECT
public:
    static inline const QString settingsKey = QStringLiteral("windowOpacity");
    static constexpr double minimum = 0.5;

    // The binding belongs to the window.
    WindowOpacity(QWidget *window, Settings &settings);

    // The opacity the window gets for the stored value.
    static double fromStored(const Settings &settings);

private:
    void apply();

    QWidget *m_window;
    QPointer<Settings> m_settings;
};

} // namespace tessaly
