/*
 * Mirrors the updater's readiness in a flag and announces real changes of it; checkForUpdates
 * consults that flag and a guarded pointer, so it does nothing once the updater is gone.
 */
#include "CheckForUpdatesViewModel.h"

#include "platform/Updater.h"

namespace tessaly {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater &updater, QObject *parent)
    : QObject(parent), m_updater(&updater), m_canCheckForUpdates(updater.canCheckForUpdates())
{
    // The signal reports later changes only, which is why the constructor reads the starting value
    // itself.
    connect(&updater, &Updater::canCheckForUpdatesChanged, this, &CheckForUpdatesViewModel::setCanCheckForUpdates);
    // Gone with the updater, the item can no longer start anything.
    connect(&updater, &QObject::destroyed, this, [this] { setCanCheckForUpdates(false); });
}

void CheckForUpdatesViewModel::checkForUpdates()
{
    if (m_canCheckForUpdates && m_updater)
        m_updater->checkForUpdates();
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheck)
{
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

} // namespace tessaly

#include "moc_CheckForUpdatesViewModel.cpp"
