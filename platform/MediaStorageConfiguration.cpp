/*
 * Turns the bookmark stored in the settings into the media folder's configuration, passing on a
 * failed load as none.
 */
#include "MediaStorageConfiguration.h"

#include "FolderBookmark.h"

namespace tessaly {

std::optional<MediaStorageConfiguration> MediaStorageConfiguration::load(Settings &settings)
{
    const auto resolved = FolderBookmark::load(settings, settingsKey);
    if (!resolved)
        return std::nullopt;
    return MediaStorageConfiguration{resolved->bookmarkData, QUrl::fromLocalFile(resolved->path)};
}

} // namespace tessaly
