#pragma once

#include <QString>

namespace tessaly {

// The file work of the media storage settings: copying the media files of one
// folder into another and clearing the internal media folder. Only the top
// level of a folder is looked at, hidden entries included; an entry counts as
// a media file by its extension (letter case ignored). Entries that are not
// media files are never touched or counted.
//
// A media-named entry that is not a regular file (a symbolic link, a folder,
// a FIFO, a device) is never opened, copied, compared or removed. A file
// already at the destination is never overwritten.
//
// Plain file-system calls on the caller's thread; no state of its own.
class MediaFolderPass {
public:
    struct CopyCounts {
        qint64 copied = 0;
        // Already at the destination with the same bytes.
        qint64 alreadyPresent = 0;
        // A different file (or not a regular file) of that name is there.
        qint64 conflicts = 0;
        // Could not be copied, or not a regular file.
        qint64 failed = 0;
        bool mediaFileMet = false;
    };
    struct ClearCounts {
        qint64 deleted = 0;
        qint64 failed = 0;
        // Not removed: the external media folder holds no identical copy.
        qint64 kept = 0;
    };

    // Whether the name ends in one of the media extensions.
    static bool isMediaFileName(const QString &name);
    // Copies each media file of `source` that `destination` lacks. A source
    // folder that is missing or cannot be listed copies nothing.
    static CopyCounts copy(const QString &source, const QString &destination);
    // Removes each media file of `internalFolder` for which
    // `verifiedCopyFolder` holds another regular file (not the same one
    // through a link) of the same name and bytes.
    // With an empty `verifiedCopyFolder` nothing is removed.
    static ClearCounts clear(const QString &internalFolder, const QString &verifiedCopyFolder);
    // Whether both paths are regular files (links not followed) with the
    // same size and content.
    static bool sameRegularFiles(const QString &a, const QString &b);
};

} // namespace tessaly
