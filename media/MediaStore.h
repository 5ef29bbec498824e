#pragma once

#include "MediaNameWords.h"

#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;

namespace tessaly {

// Storing new files in a media folder. Synchronous; safe from any thread.
// No file is ever overwritten: each new file is created exclusively, and a
// name already taken (by anything, a dangling link included) draws a whole
// new base name, as often as it takes.

// Writes everything `content` still has to read into a new file
// "<base name>.<extension>" in `folder` and returns that file name. Throws
// MediaError when the folder is missing or cannot be written, or the content
// cannot be read; the partly written file is then removed.
QString storeNewMediaFile(QIODevice &content, const QString &folder, const QString &extension,
                          const std::function<QString()> &drawBaseName = randomMediaBaseName);

// Copies the local file `source` into mediaDirectory(vaultURL) under a new
// name with the source's extension in lower case, and returns the note
// reference "media/" and that name. The source is left as it is. Throws
// MediaError when the source is missing, not a regular file (a folder named
// like a picture) or unreadable, or when the copy fails.
QString copyMedia(const QUrl &source, const QUrl &vaultURL = {});

} // namespace tessaly
