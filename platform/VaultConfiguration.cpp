/*
 * Builds the vault's description from the stored folder bookmark, pairing its data with the
 * resolved path as a file URL.
 */
#include "VaultConfiguration.h"

#include "FolderBookmark.h"

namespace tessaly {

std::optional<VaultConfiguration> VaultConfiguration::load(Settings &settings)
{
    const auto resolved = FolderBookmark::load(settings, settingsKey);
    if (!resolved)
        return std::nullopt;
    return VaultConfiguration{resolved->bookmarkData, QUrl::fromLocalFile(resolved->path)};
}

} // namespace tessaly
