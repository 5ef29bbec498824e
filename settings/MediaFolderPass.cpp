#include "MediaFolderPass.h"

#include "media/MediaExtensions.h"
#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaly {
namespace {

// The top-level entries of a folder, hidden ones included, in the file
// system's order; empty when the folder is missing or cannot be listed.
QStringList entryNames(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
}

// A regular file, without following a link. A FIFO or device is not.
bool isRegularFile(const QFileInfo &info) { return !info.isSymLink() && info.isFile(); }

// Anything at the path, a dangling link included.
bool somethingAt(const QFileInfo &info) { return info.isSymLink() || info.exists(); }

} // namespace

bool MediaFolderPass::isMediaFileName(const QString &name)
{
    return mediaExtensions().contains(QFileInfo(name).suffix().toLower());
}

MediaFolderPass::CopyCounts MediaFolderPass::copy(const QString &source, const QString &destination)
{
    CopyCounts counts;
    const QDir sourceDir(source);
    const QDir destinationDir(destination);
    for (const QString &name : entryNames(source)) {
        if (!isMediaFileName(name))
            continue;
        counts.mediaFileMet = true;
        const QString from = sourceDir.filePath(name);
        const QString to = destinationDir.filePath(name);
        if (!isRegularFile(QFileInfo(from))) {
            ++counts.failed;
            continue;
        }
        if (somethingAt(QFileInfo(to))) {
            if (sameRegularFiles(from, to))
                ++counts.alreadyPresent;
            else
                ++counts.conflicts;
            continue;
        }
        // QFile::copy writes a temporary file beside the target and renames
        // it, and refuses when the target appeared meanwhile: a failed copy
        // leaves nothing half-written behind.
        if (QFile::copy(from, to))
            ++counts.copied;
        else
            ++counts.failed;
    }
    return counts;
}

MediaFolderPass::ClearCounts MediaFolderPass::clear(const QString &internalFolder, const QString &verifiedCopyFolder)
{
    ClearCounts counts;
    const QDir internalDir(internalFolder);
    const QDir copyDir(verifiedCopyFolder);
    for (const QString &name : entryNames(internalFolder)) {
        if (!isMediaFileName(name))
            continue;
        const QString path = internalDir.filePath(name);
        const QString copy = copyDir.filePath(name);
        // A "copy" that is the file itself (the external folder reaches the
        // internal one through a link, or a hard link) is no copy: removing
        // the file would remove the only one. Checked last, right before the
        // removal.
        if (verifiedCopyFolder.isEmpty() || !sameRegularFiles(path, copy) || FileIdentity::isSame(path, copy)) {
            ++counts.kept;
            continue;
        }
        if (QFile::remove(path))
            ++counts.deleted;
        else
            ++counts.failed;
    }
    return counts;
}

bool MediaFolderPass::sameRegularFiles(const QString &a, const QString &b)
{
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    if (!isRegularFile(infoA) || !isRegularFile(infoB) || infoA.size() != infoB.size())
        return false;
    QFile fileA(a);
    QFile fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (true) {
        const QByteArray bytesA = fileA.read(chunk);
        const QByteArray bytesB = fileB.read(chunk);
        if (bytesA != bytesB)
            return false;
        if (bytesA.isEmpty())
            return fileA.atEnd() && fileB.atEnd();
    }
}

} // namespace tessaly
