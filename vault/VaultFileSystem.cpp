#include "VaultFileSystem.h"

#include "VaultError.h"

#include "platform/AtomicFile.h"
#include "platform/TextLimit.h"

#include <functional>
#include "platform/Utf8.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

qint64 nanoseconds(const struct timespec &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; }

qint64 nanoseconds(const struct stat &st) { return nanoseconds(st.st_mtim); }

bool lstatPath(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Closes a descriptor or directory on every way out.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QList<VaultFileSystem::Entry> VaultFileSystem::listNoteFiles(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw VaultError(QStringLiteral("Could not list the folder %1: %2").arg(folder, reason(errno)));
    const int dirFd = ::dirfd(dir);
    QList<Entry> entries;
    // readdir tells its end from a failure only through errno, which the
    // steps for each entry may have set (a file removed before its lstat).
    for (errno = 0; const dirent *d = ::readdir(dir); errno = 0) {
        const char *raw = d->d_name;
        const size_t length = std::strlen(raw);
        if (raw[0] == '.' || length <= 8 || std::memcmp(raw + length - 8, ".tessaly", 8) != 0)
            continue;
        if (d->d_type != DT_UNKNOWN && d->d_type != DT_REG)
            continue;
        struct stat st;
        if (::fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const std::optional<QString> decoded = decodeUtf8(QByteArray(raw, qsizetype(length)));
        if (!decoded)
            continue;
        const QString &name = *decoded;
        entries.push_back(
            Entry{name, folder + QLatin1Char('/') + name, nanoseconds(st), quint64(st.st_ino), qint64(st.st_size),
                  nanoseconds(st.st_ctim)});
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0)
        throw VaultError(QStringLiteral("Could not list the folder %1: %2").arg(folder, reason(listError)));
    return entries;
}

std::optional<qint64> VaultFileSystem::modificationTime(const QString &path)
{
    struct stat st;
    if (!lstatPath(path, &st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return nanoseconds(st);
}

std::optional<VaultFileSystem::Entry> VaultFileSystem::regularFileEntry(const QString &path)
{
    struct stat st;
    if (!lstatPath(path, &st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return Entry{path.mid(slash + 1), path, nanoseconds(st), quint64(st.st_ino), qint64(st.st_size),
                 nanoseconds(st.st_ctim)};
}

namespace {

OutsideFile::Bytes readWithin(const QString &path,
                              const std::function<std::optional<QString>(QByteArrayView)> &refusal)
{
    OutsideFile::Bytes read = OutsideFile::readBytes(path, OutsideFile::Links::refuse, VaultFileSystem::maximumFileSize);
    if (read.bytes) {
        if (const std::optional<QString> refused = refusal(QByteArrayView(*read.bytes)))
            return {std::nullopt, OutsideFile::Failure::tooLarge, QStringLiteral("cannot read %1: %2").arg(path, *refused),
                    *refused};
    }
    return read;
}

} // namespace

OutsideFile::Bytes VaultFileSystem::readFile(const QString &path)
{
    return readWithin(path, [](QByteArrayView bytes) { return TextLimit::refusal(bytes); });
}

OutsideFile::Bytes VaultFileSystem::readFileToCompare(const QString &path)
{
    return readWithin(path,
                      [](QByteArrayView bytes) { return TextLimit::refusal(bytes.size(), TextLimit::lineCount(bytes)); });
}

std::optional<QByteArray> VaultFileSystem::readRegularFile(const QString &path)
{
    return readFile(path).bytes;
}

std::optional<QString> VaultFileSystem::decodeUtf8(const QByteArray &bytes)
{
    return Utf8::decode(bytes);
}

void VaultFileSystem::writeAtomically(const QString &path, const QByteArray &bytes)
{
    struct stat st;
    if (lstatPath(path, &st) && !S_ISREG(st.st_mode))
        throw VaultError(QStringLiteral("Could not write %1: it is not a regular file").arg(path));
    if (const std::optional<QString> reason = AtomicFile::write(path, bytes))
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(path, *reason));
}

bool VaultFileSystem::exists(const QString &path)
{
    struct stat st;
    return lstatPath(path, &st);
}

bool VaultFileSystem::isRegularFile(const QString &path)
{
    struct stat st;
    return lstatPath(path, &st) && S_ISREG(st.st_mode);
}

bool VaultFileSystem::isSameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return lstatPath(a, &sa) && lstatPath(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void VaultFileSystem::move(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw VaultError(QStringLiteral("Could not move %1 to %2: %3").arg(from, to, reason(errno)));
}

void VaultFileSystem::remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw VaultError(QStringLiteral("Could not remove %1: %2").arg(path, reason(errno)));
}

void VaultFileSystem::makeDirectory(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return;
        throw VaultError(QStringLiteral("Could not create the folder %1: %2").arg(path, reason(EEXIST)));
    }
    const int parentEnd = int(path.lastIndexOf(QLatin1Char('/')));
    if (parentEnd > 0)
        makeDirectory(path.left(parentEnd));
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
        throw VaultError(QStringLiteral("Could not create the folder %1: %2").arg(path, reason(errno)));
}

} // namespace tessaly
