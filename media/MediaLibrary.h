#pragma once

#include <QString>
#include <QUrl>

namespace tessaly {

// Where media files live. A note names a file "media/" and a file name,
// whichever of three folders holds it: "media" inside the vault, inside the
// external media folder the user chose, or inside the application's data
// folder.
//
// The two process-wide folder values are written by the main window's set-up
// and may be read from any thread: each read and write takes a lock. An empty
// URL means "none".

QUrl activeVaultURL();
void setActiveVaultURL(const QUrl &folder);
QUrl activeExternalMediaURL();
void setActiveExternalMediaURL(const QUrl &folder);

// The application's own storage root, the data folder that also holds the
// database. Not created here.
QString internalStorageRoot();

// The internal media folder, "media" inside the application's data folder;
// created (with the folders above it) when missing, a failure to create it
// being left to whoever reads it.
QString internalMediaDirectory();

// The folder new media files go into: the "media" folder of `vaultURL` when
// one is given, else that of the external media folder when one is active,
// else the internal one. Note that the active vault is not consulted here,
// only the one passed. Created when missing; a failure to create it is left to
// the file operation that follows.
QString mediaDirectory(const QUrl &vaultURL = {});

} // namespace tessaly
