#include "FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tessaly {

namespace {

bool statPath(const QString &path, struct stat *st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The path with its links resolved; for a path that does not exist, the
// resolved nearest existing folder above it. Empty when nothing resolves.
QString resolvedPath(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!current.isEmpty()) {
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return {};
        current = parent;
    }
    return {};
}

} // namespace

bool FileIdentity::isSame(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return statPath(a, &sa) && statPath(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileIdentity::isWithin(const QString &path, const QString &outer)
{
    struct stat target;
    if (!statPath(outer, &target))
        return false;
    // Each folder on the way up is compared, not its name: a bind mount or
    // a second link to the outer folder is caught as well.
    QString current = resolvedPath(path);
    while (!current.isEmpty()) {
        struct stat st;
        if (statPath(current, &st) && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return true;
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    return false;
}

} // namespace tessaly
