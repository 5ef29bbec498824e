/*
 * Holds one flag copied from the updater and pushes each real change back before announcing it.
 */
#include "UpdateCheckToggle.h"

#include "platform/Updater.h"

namespace tessaly {

std::unique_ptr<UpdateCheckToggle> UpdateCheckToggle::make(Updater *updater)
{
    if (!updater)
        return nullptr;
    const std::optional<bool> flag = updater->automaticallyChecksForUpdates();
    if (!flag)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<UpdateCheckToggle>(new UpdateCheckToggle(*updater, *flag));
}

UpdateCheckToggle::UpdateCheckToggle(Updater &updater, bool autoChecks) : m_updater(&updater), m_autoChecks(autoChecks)
{
}

void UpdateCheckToggle::setAutoChecks(bool on)
{
    if (on == m_autoChecks)
        return;
    m_autoChecks = on;
    // The QPointer turns null once the updater is destroyed; the switch still changes and signals.
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(on);
    Q_EMIT autoChecksChanged(on);
}

} // namespace tessaly

#include "moc_UpdateCheckToggle.cpp"
