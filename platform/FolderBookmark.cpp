/*
 * Turns stored bytes back into a folder and renews them when the way to it has changed. Loading
 * first tries resolve(), which takes only a path still equal to its canonical form; failing that,
 * it follows the old path, checks access and stores the new bytes.
 */
#include "FolderBookmark.h"

#include "Settings.h"
#include "Utf8.h"

#include <QFileInfo>
#include <QFile>

#include <unistd.h>

namespace tessaly {

namespace {

std::optional<QString> decodePath(const QByteArray &data)
{
    std::optional<QString> path = Utf8::decode(data);
    // A relative path would depend on the process's working folder, so it counts as no folder.
    if (!path || path->isEmpty() || !QFileInfo(*path).isAbsolute())
        return std::nullopt;
    return path;
}

} // namespace

std::optional<FolderBookmark::Resolved> FolderBookmark::load(Settings &settings, const QString &key)
{
    const std::optional<QByteArray> stored = settings.dataValue(key);
    if (!stored)
        return std::nullopt;
    // Returned without an access check; only a renewal makes one.
    if (std::optional<QString> current = resolve(*stored))
        return Resolved{*stored, *std::move(current)};
    const std::optional<QString> path = decodePath(*stored);
    if (!path)
        return std::nullopt;
    const QFileInfo info(*path);
    if (!info.isDir())
        return std::nullopt;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;

    // Stale: renew the reference, but only for a folder we may work in, and
    // keep the old one stored when that fails.
    if (!startAccessing(canonical))
        return std::nullopt;
    const QByteArray renewed = bookmarkData(canonical);
    // Empty when the folder vanished since the checks above; the old reference then stays stored.
    if (renewed.isEmpty())
        return std::nullopt;
    settings.setData(key, renewed);
    return Resolved{renewed, canonical};
}

std::optional<QString> FolderBookmark::resolve(const QByteArray &data)
{
    const std::optional<QString> path = decodePath(data);
    if (!path)
        return std::nullopt;
    const QFileInfo info(*path);
    // If /home/u/notes has become a link to /data/notes, the two differ and this gives none, while
    // load() goes on to store /data/notes.
    if (!info.isDir() || info.canonicalFilePath() != *path)
        return std::nullopt;
    return path;
}

QByteArray FolderBookmark::bookmarkData(const QString &folderPath)
{
    const QFileInfo info(folderPath);
    if (!info.isDir())
        return {};
    return info.canonicalFilePath().toUtf8();
}

bool FolderBookmark::startAccessing(const QString &folderPath)
{
    const QFileInfo info(folderPath);
    if (!info.isDir())
        return false;
    // Listing the folder needs R, adding or removing entries W, and reaching what is inside X.
    return ::access(QFile::encodeName(folderPath).constData(), R_OK | W_OK | X_OK) == 0;
}

} // namespace tessaly
