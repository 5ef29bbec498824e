/*
 * Gives a window its view of the current vault and the prefix mapping. The vault is not stored
 * here: reads and changes go to the keeper obtained for the database, whose change signal is
 * passed on. The mapping is cached, and reread when its settings key changes.
 */
#include "WindowContext.h"

#include "VaultKeeper.h"
#include "VaultManager.h"

#include "platform/Settings.h"
#include "storage/AppDatabase.h"

namespace tessaly {

namespace {

const QString prefixMappingKey = QStringLiteral("prefixMapping");

} // namespace

WindowContext::WindowContext(AppDatabase &database, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_settings(settings)
    , m_keeper(VaultKeeper::of(database))
    , m_prefixMapping(storedPrefixMapping(settings))
{
    connect(m_keeper.get(), &VaultKeeper::vaultChanged, this, &WindowContext::vaultChanged);
    // Other keys are filtered out here, so their changes cost no parsing. Having this object as
    // context ends the connection when it is destroyed.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == prefixMappingKey)
            readPrefixMapping();
    });
}

const Clock &WindowContext::clock() const { return m_database.clock(); }

std::shared_ptr<VaultManager> WindowContext::vault() const { return m_keeper->vault(); }

void WindowContext::setVault(std::shared_ptr<VaultManager> vault) { m_keeper->setVault(std::move(vault)); }

QUrl WindowContext::vaultURL() const
{
    // The local shared pointer keeps the manager alive between the null test and the call.
    const std::shared_ptr<VaultManager> current = vault();
    return current ? current->vaultURL() : QUrl();
}

PrefixMapping WindowContext::storedPrefixMapping(const Settings &settings)
{
    if (const std::optional<QString> text = settings.stringValue(prefixMappingKey)) {
        if (std::optional<PrefixMapping> mapping = PrefixMapping::fromRawValue(*text))
            return *mapping;
    }
    return PrefixMapping::defaults();
}

void WindowContext::readPrefixMapping()
{
    PrefixMapping mapping = storedPrefixMapping(m_settings);
    // Compares parsed mappings, not stored text, so replacing an absent value with an unparsable
    // one emits nothing: both give the defaults.
    if (mapping == m_prefixMapping)
        return;
    // Stored before the signal, so that directly connected slots already see the new mapping.
    m_prefixMapping = std::move(mapping);
    Q_EMIT prefixMappingChanged();
}

} // namespace tessaly

#include "moc_WindowContext.cpp"
