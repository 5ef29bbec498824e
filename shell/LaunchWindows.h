#pragma once

#include <QList>
#include <QString>

class QObject;

namespace tessaly {

// The program's main windows as launch routing sees them. The application
// implements it over its real windows; tests use a list of their own.
class LaunchWindows {
public:
    struct Window {
        // Identifies the window to raise(); never dereferenced by the router.
        QObject *window = nullptr;
        bool visible = false;
        bool minimized = false;
    };

    virtual ~LaunchWindows() = default;

    // Every main window, in the application's window order.
    virtual QList<Window> mainWindows() const = 0;
    // Brings the window to the front and gives it the keyboard, using the
    // launcher's activation token (may be empty) so the desktop lets it.
    virtual void raise(QObject *window, const QString &activationToken) = 0;
    // Opens a new main window.
    virtual void openNewWindow() = 0;
};

} // namespace tessaly
