#pragma once

#include "platform/Updater.h"

namespace tessaly {

// The updater of a program that the system's package manager updates: it
// never offers a check, so the menu item stays disabled.
class NullUpdater : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;

    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};

} // namespace tessaly
