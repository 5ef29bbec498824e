#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

// Replaces a file's content in one step: the bytes go to a temporary file
// beside it, which takes the file's name only after every byte was written
// and synced. A reader sees the old or the new content, never a part of it,
// and a write that fails (a full disk, a size limit) leaves the old file
// whole and says so.
class AtomicFile {
public:
    // None when the file now holds exactly `bytes`; else why it could not
    // be written, and the file is as it was.
    static std::optional<QString> write(const QString &path, const QByteArray &bytes);
};

} // namespace tessaly
