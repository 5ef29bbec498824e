#pragma once

#include <QObject>

namespace tessaly {

// Something that can look for a newer version of the program. The menu's
// "Check for Updates..." item follows canCheckForUpdates().
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a check may start now.
    virtual bool canCheckForUpdates() const = 0;
    // Starts a check the user asked for; the updater shows its own windows.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
};

} // namespace tessaly
