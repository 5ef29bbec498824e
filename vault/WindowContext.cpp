#include "WindowContext.h"

#include "VaultManager.h"

#include "storage/AppDatabase.h"

namespace tessaly {

WindowContext::WindowContext(AppDatabase &database, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_settings(settings)
{
}

const Clock &WindowContext::clock() const { return m_database.clock(); }

void WindowContext::setVault(std::shared_ptr<VaultManager> vault)
{
    if (vault == m_vault)
        return;
    m_vault = std::move(vault);
    Q_EMIT vaultChanged();
}

} // namespace tessaly
