/*
 * Opens, checks and reads one file, and hands back either the content or a failure kind with its
 * two texts. The readers go through openChecked(), which leaves the descriptor open in the
 * caller's hands, and then take the bytes from that same descriptor with readUpTo(). They ask for
 * one byte beyond what they want, so that further content shows. UTF-8 is judged in asText(), at
 * the end of the text readers. No state lasts between calls, but errno carries the reason from a
 * failed system call to the message, so nothing that may change it belongs between the two.
 */
#include "OutsideFile.h"

#include "Utf8.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The failure, its line naming the file, and the reason alone.
OutsideFile::Bytes failed(OutsideFile::Failure failure, const QString &path, const QString &reason)
{
    return {std::nullopt, failure, QStringLiteral("cannot read %1: %2").arg(path, reason), reason};
}

// Owns the descriptor for the length of one reading call, so that each early return closes it; -1
// means that nothing was opened. A copy would close the same number twice, so pass it by
// reference.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to `count` bytes; none on a read error (errno kept).
std::optional<QByteArray> readUpTo(int fd, qint64 count)
{
    QByteArray bytes;
    char buffer[65536];
    // One read may give fewer bytes than asked, so only a count reached or a read of 0 (the file's
    // end) stops the loop. For a count of 16 MiB + 1, full reads fill the buffer 256 times and the
    // last one asks for a single byte.
    while (bytes.size() < count) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof buffer), count - bytes.size());
        const ssize_t n = ::read(fd, buffer, size_t(wanted));
        if (n < 0) {
            // A signal came before any byte was read: nothing is lost, and the same read is tried
            // again.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

// The open descriptor of a regular file within the limit, with its size;
// the failure otherwise.
OutsideFile::Bytes openChecked(const QString &path, OutsideFile::Links links, qint64 limit, Descriptor &file,
                               qint64 *size)
{
    // O_NOFOLLOW looks at the last part of the path only: links among the folders above it are
    // still followed. O_CLOEXEC keeps the descriptor from programs started while the file is open.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == OutsideFile::Links::refuse ? O_NOFOLLOW : 0);
    file.fd = ::open(QFile::encodeName(path).constData(), flags);
    if (file.fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW, a link at the path's end fails with ELOOP. Where links are followed,
        // the same error means links that lead nowhere, and counts as unreadable.
        if (error == ELOOP && links == OutsideFile::Links::refuse)
            return failed(OutsideFile::Failure::notRegular, path, QStringLiteral("not a regular file"));
        return failed(OutsideFile::Failure::unreadable, path, systemError(error));
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return failed(OutsideFile::Failure::unreadable, path, systemError(errno));
    if (!S_ISREG(status.st_mode))
        return failed(OutsideFile::Failure::notRegular, path, QStringLiteral("not a regular file"));
    // A size equal to the limit passes. The size is only a first look: files under /proc state 0
    // and hold more, which the bounded read then catches.
    if (status.st_size > limit)
        return failed(OutsideFile::Failure::tooLarge, path, QStringLiteral("larger than ") + OutsideFile::sizeText(limit));
    *size = status.st_size;
    // The empty bytes say only that the file is open. Callers tell success by the failure kind,
    // never by these bytes.
    return {QByteArray(), OutsideFile::Failure::none, QString(), QString()};
}

OutsideFile::Text asText(OutsideFile::Bytes read, const QString &path)
{
    if (!read.bytes)
        return {std::nullopt, read.failure, read.error, read.reason};
    std::optional<QString> text = Utf8::decode(*read.bytes);
    if (!text)
        return {std::nullopt, OutsideFile::Failure::notUtf8, QStringLiteral("%1 is not valid UTF-8").arg(path),
                QStringLiteral("not valid UTF-8")};
    return {std::move(text), OutsideFile::Failure::none, QString(), QString()};
}

} // namespace

QString OutsideFile::sizeText(qint64 limit)
{
    // The largest unit that divides the limit evenly is used, so the figure is never rounded:
    // 16777216 gives "16 MiB", 2048 gives "2 KiB" and 1536 stays "1536 bytes".
    if (limit % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(limit / (1024 * 1024));
    if (limit % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(limit / 1024);
    return QStringLiteral("%1 bytes").arg(limit);
}

OutsideFile::Bytes OutsideFile::readBytes(const QString &path, Links links, qint64 limit)
{
    Descriptor file;
    qint64 size = 0;
    Bytes opened = openChecked(path, links, limit, file, &size);
    if (opened.failure != Failure::none)
        return opened;
    // One byte more than allowed tells a file that grew since its size was
    // taken.
    std::optional<QByteArray> bytes = readUpTo(file.fd, limit + 1);
    if (!bytes)
        return failed(Failure::unreadable, path, systemError(errno));
    if (bytes->size() > limit)
        return failed(Failure::tooLarge, path, QStringLiteral("larger than ") + sizeText(limit));
    return {std::move(bytes), Failure::none, QString(), QString()};
}

OutsideFile::Text OutsideFile::readText(const QString &path, Links links, qint64 limit)
{
    return asText(readBytes(path, links, limit), path);
}

OutsideFile::Text OutsideFile::readStart(const QString &path, qint64 count, Links links, qint64 limit)
{
    Descriptor file;
    qint64 size = 0;
    Bytes opened = openChecked(path, links, limit, file, &size);
    if (opened.failure != Failure::none)
        return {std::nullopt, opened.failure, opened.error, opened.reason};
    // The extra byte tells whether the text goes on, and the cut below looks at it to see whether
    // a character would be split.
    std::optional<QByteArray> bytes = readUpTo(file.fd, count + 1);
    if (!bytes) {
        const Bytes failure = failed(Failure::unreadable, path, systemError(errno));
        return {std::nullopt, failure.failure, failure.error, failure.reason};
    }
    if (bytes->size() > count) {
        // More follows: keep whole lines only, or the whole cut when the
        // first line alone is longer (cut at a character's start).
        const qsizetype lineEnd = bytes->lastIndexOf('\n', count - 1);
        if (lineEnd >= 0) {
            bytes->truncate(lineEnd + 1);
        } else {
            qsizetype end = count;
            while (end > 0 && (uchar(bytes->at(end)) & 0xC0) == 0x80)
                --end;
            bytes->truncate(end);
        }
    }
    return asText({std::move(bytes), Failure::none, QString(), QString()}, path);
}

} // namespace tessaly
