#pragma once

#include <QObject>

#include <optional>

namespace tessaly {

// Something that can look for a newer version of the program. The menu's
// "Check for Updates..." item follows canCheckForUpdates(); the Privacy
// settings switch its automatic checks, when it runs any.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a check may start now.
    virtual bool canCheckForUpdates() const = 0;
    // Starts a check the user asked for; the updater shows its own windows.
    virtual void checkForUpdates() = 0;

    // Whether the updater looks for new versions by itself now and then;
    // none when it never does (a program the package manager updates).
    virtual std::optional<bool> automaticallyChecksForUpdates() const { return std::nullopt; }
    // Turns those checks on or off; nothing for an updater without them.
    virtual void setAutomaticallyChecksForUpdates(bool) {}

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
};

} // namespace tessaly
