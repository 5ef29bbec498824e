#pragma once

#include <QObject>

#include <memory>

namespace tessaly {

class AppDatabase;
class Clock;
class Settings;
class VaultManager;

// The services one main window hands down to its view models: the notes
// database, the settings store, the clock, and the window's vault.
//
// Lifetime: the window owns the context and destroys it only after every
// model built over it; each model holds a reference to it for its whole life
// and keeps no service of its own. The database and the settings are fixed
// for the context's life and must outlive it; the clock is the database's,
// so that the window never reads two different "now"s. The vault is the one
// service that changes at run time: the window replaces it (or removes it)
// with setVault, and models read vault() at each use instead of keeping a
// copy, so that they always follow the window's current vault;
// vaultChanged() tells those that derive state from it.
//
// Main thread only.
class WindowContext : public QObject {
    Q_OBJECT
public:
    WindowContext(AppDatabase &database, Settings &settings, QObject *parent = nullptr);

    AppDatabase &database() const { return m_database; }
    Settings &settings() const { return m_settings; }
    const Clock &clock() const;

    // The window's vault; null while no vault folder is chosen. Shared so
    // that a job already running on the previous vault can finish with it.
    const std::shared_ptr<VaultManager> &vault() const { return m_vault; }
    // Emits vaultChanged when the vault is another one.
    void setVault(std::shared_ptr<VaultManager> vault);

Q_SIGNALS:
    void vaultChanged();

private:
    AppDatabase &m_database;
    Settings &m_settings;
    std::shared_ptr<VaultManager> m_vault;
};

} // namespace tessaly
