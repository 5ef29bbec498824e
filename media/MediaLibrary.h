#pragma once

#include <QSet>
#include <QString>

namespace tessaly {

// The internal media folder, "media" inside the application's data folder;
// created (with the folders above it) when missing, a failure to create it
// being left to whoever reads it.
QString internalMediaDirectory();

// The lower-case file extensions that count as media files. Compare a file's
// suffix, converted to lower case, against it.
const QSet<QString> &mediaFileExtensions();

} // namespace tessaly
