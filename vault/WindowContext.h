#pragma once

#include "TessalyCore/PrefixMapping.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace tessaly {

class AppDatabase;
class Clock;
class RenderSettings;
class Settings;
class StockPriceService;
class Updater;
class VaultKeeper;
class VaultManager;
class WindowFlash;

// The services one main window hands down to its view models and views: the
// notes database, the settings store, the clock, the keeper of the notes'
// files (VaultKeeper, shared by every window over the database) and its vault, the
// user's prefix mapping, and the window-wide objects the panes reach (the
// updater, the window's flash, the render settings, the quote service).
//
// Lifetime: the window owns the context and destroys it only after every
// model built over it; each model holds a reference to it for its whole life
// and keeps no service of its own. The database and the settings are fixed
// for the context's life and must outlive it; the clock is the database's,
// so that the window never reads two different "now"s. The vault is the one
// service that changes at run time: the window replaces it (or removes it)
// with setVault, and models read vault() at each use instead of keeping a
// copy, so that they always follow the window's current vault;
// vaultChanged() tells those that derive state from it. The vault is the
// keeper's: every window over one database uses one vault, and a change made
// through one context reaches all of them.
//
// The prefix mapping is the setting "prefixMapping", read again whenever the
// setting changes. A value that is not text, or text that is not a mapping,
// reads as the default mapping; the stored value is left as it is.
//
// The updater, flash, render settings and quote service are not owned: the
// window sets them once, before it hands the context down, and keeps them
// alive longer than the context. Each is null until set.
//
// Main thread only.
class WindowContext : public QObject {
    Q_OBJECT
public:
    WindowContext(AppDatabase &database, Settings &settings, QObject *parent = nullptr);

    AppDatabase &database() const { return m_database; }
    Settings &settings() const { return m_settings; }
    const Clock &clock() const;

    // The keeper of the notes' files, shared by every window over the database.
    VaultKeeper &keeper() const { return *m_keeper; }
    const std::shared_ptr<VaultKeeper> &sharedKeeper() const { return m_keeper; }
    // The vault in use; null while no vault folder is chosen. Shared so
    // that a job already running on the previous vault can finish with it.
    std::shared_ptr<VaultManager> vault() const;
    // Hands the keeper a vault made elsewhere (tools and tests); emits
    // vaultChanged when it is another one.
    void setVault(std::shared_ptr<VaultManager> vault);
    // The vault folder; empty while there is no vault.
    QUrl vaultURL() const;

    const PrefixMapping &prefixMapping() const { return m_prefixMapping; }

    Updater *updater() const { return m_updater; }
    void setUpdater(Updater *updater) { m_updater = updater; }
    WindowFlash *windowFlash() const { return m_windowFlash; }
    void setWindowFlash(WindowFlash *flash) { m_windowFlash = flash; }
    RenderSettings *renderSettings() const { return m_renderSettings; }
    void setRenderSettings(RenderSettings *settings) { m_renderSettings = settings; }
    StockPriceService *stockService() const { return m_stockService; }
    void setStockService(StockPriceService *service) { m_stockService = service; }

    // The mapping stored under "prefixMapping", or the default one.
    static PrefixMapping storedPrefixMapping(const Settings &settings);

Q_SIGNALS:
    void vaultChanged();
    // The mapping's text form changed.
    void prefixMappingChanged();

private:
    void readPrefixMapping();

    AppDatabase &m_database;
    Settings &m_settings;
    std::shared_ptr<VaultKeeper> m_keeper;
    PrefixMapping m_prefixMapping;
    Updater *m_updater = nullptr;
    WindowFlash *m_windowFlash = nullptr;
    RenderSettings *m_renderSettings = nullptr;
    StockPriceService *m_stockService = nullptr;
};

} // namespace tessaly
