#pragma once

#include <QObject>

namespace tessaly {

// Tells every main window of the process that the vault folder or the
// external media folder setting changed, so that each one sets up its vault
// or media folder again. A window that missed the news would keep mirroring
// notes into a folder the user disconnected.
//
// Main thread only: the signals are delivered directly.
class StorageFolderEvents : public QObject {
    Q_OBJECT
public:
    static StorageFolderEvents &shared();

    void notifyVaultChanged() { Q_EMIT vaultChanged(); }
    void notifyMediaStorageChanged() { Q_EMIT mediaStorageChanged(); }

Q_SIGNALS:
    void vaultChanged();
    void mediaStorageChanged();
};

} // namespace tessaly
