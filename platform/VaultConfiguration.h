#pragma once

#include "Settings.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace tessaly {

// The vault folder the user chose, as stored under "vaultBookmarkData".
// A description of where the folder is, nothing more: loading it starts no
// access and holds nothing open.
struct VaultConfiguration {
    QByteArray bookmarkData;
    QUrl resolvedURL;

    static inline const QString settingsKey = QStringLiteral("vaultBookmarkData");

    // The stored folder, renewing a stale reference; none on any failure,
    // with the stored value left as it was.
    static std::optional<VaultConfiguration> load(Settings &settings = Settings::shared());

    QString path() const { return resolvedURL.toLocalFile(); }
};

} // namespace tessaly
