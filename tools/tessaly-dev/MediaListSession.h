#pragma once

#include "DevCommand.h"

#include "media/MediaBrowserViewModel.h"
#include "platform/ManualClock.h"

#include <memory>
#include <optional>

namespace tessaly::dev {

// The media browser's model set up from media-list's options: the window's
// folders, a scan (or records from a file), grouping, search, orphan switch,
// selection and clock. Shared by media-list and the media shots.
struct MediaListSession {
    std::unique_ptr<ManualClock> clock;
    MediaBrowserViewModel model;
    std::optional<QString> deleteName;

    // Reads the options from `args` and prepares the model: the selection is
    // made, the items refreshed; a --delete is left to the caller.
    void setUp(Args &args);
};

// One item as media-list prints it.
QString mediaItemJson(const MediaFileItem &item);

} // namespace tessaly::dev
