#pragma once

#include "Settings.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace tessaly {

// The external media folder the user chose, as stored under "externalMediaBookmarkData".
// A description of where the folder is, nothing more: loading it starts no
// access and holds nothing open.
struct MediaStorageConfiguration {
    QByteArray bookmarkData;
    QUrl resolvedURL;

    static inline const QString settingsKey = QStringLiteral("externalMediaBookmarkData");

    // The stored folder, renewing a stale reference; none on any failure,
    // with the stored value left as it was.
    static std::optional<MediaStorageConfiguration> load(Settings &settings = Settings::shared());

    QString path() const { return resolvedURL.toLocalFile(); }
};

} // namespace tessaly
