#include "VaultFileSystem.h"

#include "VaultError.h"

#include "platform/AtomicFile.h"
#include "platform/QuestionText.h"
#include "platform/TextLimit.h"

#include <functional>
#include "platform/Utf8.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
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

std::atomic<bool> &canExchange()
{
    static std::atomic<bool> can{true};
    return can;
}

std::atomic<bool> &canLink()
{
    static std::atomic<bool> can{true};
    return can;
}

// A hidden name beside `path` that no note's file and no listing takes,
// made unique by a random part (see writeTemporaryBeside): ".NAME.door."
// and the part, which tells the door's files from other programs' hidden
// files beside the note's (NoteFileDoor::sweep).
QByteArray hiddenNameBeside(const QString &path, qsizetype reserved = 0)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Named after the file, its base cut by whole characters to leave room
    // within a name's 255 bytes for the dot, the random part and
    // `reserved` bytes more; the extension stays, which the sweep looks
    // for.
    const QString fileName = path.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    QString base = fileName.left(fileName.size() - extension.size());
    const qsizetype baseBytes = VaultFileSystem::hiddenNameBytes - reserved - QFile::encodeName(extension).size();
    while (!base.isEmpty() && QFile::encodeName(base).size() > baseBytes)
        base.chop(base.back().isLowSurrogate() ? 2 : 1);
    return QFile::encodeName(path.left(slash + 1) + QLatin1Char('.') + base + extension) + ".door."
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

void ignoreLeaseBreak(int) {}

// A lease makes the process the file's signal owner: another process that
// opens the file for writing while the lease is held sends it SIGIO, whose
// default ends the process. The lease is given up right after the read, so
// the signal tells nothing the read needs.
void makeLeaseBreaksHarmless()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return;
        struct sigaction harmless {};
        harmless.sa_handler = ignoreLeaseBreak;
        harmless.sa_flags = SA_RESTART;
        sigemptyset(&harmless.sa_mask);
        ::sigaction(SIGIO, &harmless, nullptr);
    });
}

} // namespace

void VaultFileSystem::setAbilities(Abilities abilities)
{
    canExchange() = abilities.exchange;
    canLink() = abilities.hardLinks;
}

QList<VaultFileSystem::Entry> VaultFileSystem::listNoteFiles(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw VaultError(
            QStringLiteral("Could not list the folder %1: %2").arg(QuestionText::quoted(folder), reason(errno)));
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
        throw VaultError(
            QStringLiteral("Could not list the folder %1: %2").arg(QuestionText::quoted(folder), reason(listError)));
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
            return {std::nullopt, OutsideFile::Failure::tooLarge,
                    QStringLiteral("cannot read %1: %2").arg(QuestionText::quoted(path), *refused), *refused};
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
        throw notRegularError(path);
    if (const std::optional<QString> reason = AtomicFile::write(path, bytes))
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), *reason));
}

VaultError VaultFileSystem::notRegularError(const QString &path)
{
    return VaultError(QStringLiteral("Could not write %1: it is not a regular file").arg(QuestionText::quoted(path)));
}

namespace {

// A hidden file beside `path` (hiddenNameBeside, then `suffix`) holding
// `bytes`, written and synced (its path; it is removed on failure); made by
// this call alone (O_EXCL), with the mode `mode`, or the note file's own
// when it has one and `noteMode` is set.
QString writeHiddenBeside(const QString &path, const QByteArray &bytes, const QByteArray &suffix, mode_t mode,
                          bool noteMode)
{
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        name = hiddenNameBeside(path, suffix.size()) + suffix;
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && (errno != EEXIST || attempt == 8))
            throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
    }
    FdCloser closer{fd};
    const auto fail = [&](const QString &why) {
        ::unlink(name.constData());
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), why));
    };
    // The note's file keeps the mode it has (a user's 0600).
    if (struct stat st;
        noteMode && lstatPath(path, &st) && S_ISREG(st.st_mode) && ::fchmod(fd, st.st_mode & 07777) != 0)
        fail(reason(errno));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(reason(errno));
        if (count == 0)
            fail(QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(bytes.size()));
        written += count;
    }
    // Some file systems report a failed write only when the data goes to
    // the disk. A file that cannot be synced at all (EINVAL) is written as
    // it is.
    if (::fsync(fd) != 0 && errno != EINVAL)
        fail(reason(errno));
    closer.fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(reason(errno));
    return QFile::decodeName(name);
}

} // namespace

QString VaultFileSystem::writeTemporaryBeside(const QString &path, const QByteArray &bytes)
{
    // Hidden and not ending in ".tessaly": neither listed nor watched as a
    // note's file; the mode a plain create gives.
    return writeHiddenBeside(path, bytes, {}, 0666, true);
}

QString VaultFileSystem::copyBeside(const QString &path, const QByteArray &old, qint64 newLength)
{
    // The copy is what the start puts back after a kill in the middle of
    // the write: on the disk before the first byte of it. Read by this
    // program alone.
    return writeHiddenBeside(path, old, '.' + QByteArray::number(newLength), 0600, false);
}

VaultFileSystem::Swap VaultFileSystem::exchange(const QString &temporary, const QString &target)
{
    if (!canExchange())
        return Swap::unsupported;
    if (::renameat2(AT_FDCWD, QFile::encodeName(temporary).constData(), AT_FDCWD,
                    QFile::encodeName(target).constData(), RENAME_EXCHANGE)
        == 0)
        return Swap::exchanged;
    switch (errno) {
    case ENOENT:
        // Said for either name: the note's file deleted is another thing
        // than the temporary file removed.
        return exists(temporary) || !exists(target) ? Swap::gone : Swap::temporaryGone;
    case EINVAL:
    case ENOSYS:
    case ENOTSUP:
        return Swap::unsupported;
    default:
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(target), reason(errno)));
    }
}

bool VaultFileSystem::linkExclusively(const QString &temporary, const QString &target)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    if (!canLink() || ::link(from.constData(), to.constData()) != 0) {
        if (canLink() && errno == EEXIST)
            return false;
        // A file system without hard links: no name is taken without a
        // look first, and what comes between the look and the rename is
        // the window left there.
        if (canLink() && errno != EPERM && errno != ENOTSUP)
            throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(target), reason(errno)));
        if (exists(target))
            return false;
        move(temporary, target);
        return true;
    }
    ::unlink(from.constData());
    return true;
}

VaultFileSystem::Held VaultFileSystem::holdBeside(const QString &path, QString *held)
{
    if (!canLink())
        return Held::unsupported;
    const QByteArray from = QFile::encodeName(path);
    for (int attempt = 0;; ++attempt) {
        const QByteArray name = hiddenNameBeside(path);
        if (::link(from.constData(), name.constData()) == 0) {
            *held = QFile::decodeName(name);
            return Held::held;
        }
        switch (errno) {
        case ENOENT:
            return Held::gone;
        case EPERM:
        case ENOTSUP:
        case EMLINK:
            return Held::unsupported;
        case EEXIST:
            if (attempt < 8)
                continue;
            [[fallthrough]];
        default:
            throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
        }
    }
}

namespace {

// The bytes of the open file `fd` (named `path` in what it says), held to
// the limits readFileToCompare holds a file to.
OutsideFile::Bytes readDescriptor(int fd, const QString &path)
{
    QByteArray bytes;
    char buffer[65536];
    for (qint64 offset = 0;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {std::nullopt, OutsideFile::Failure::unreadable,
                    QStringLiteral("cannot read %1: %2").arg(QuestionText::quoted(path), reason(errno)), reason(errno)};
        if (count == 0)
            break;
        bytes.append(buffer, count);
        offset += count;
        if (offset > VaultFileSystem::maximumFileSize)
            break;
    }
    if (const std::optional<QString> refused = TextLimit::refusal(bytes.size(), TextLimit::lineCount(bytes)))
        return {std::nullopt, OutsideFile::Failure::tooLarge,
                QStringLiteral("cannot read %1: %2").arg(QuestionText::quoted(path), *refused), *refused};
    return {bytes, OutsideFile::Failure::none, {}, {}};
}

} // namespace

int VaultFileSystem::openToRead(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

bool VaultFileSystem::heldOpenForWriting(int fd)
{
    if (fd < 0)
        return false;
    makeLeaseBreaksHarmless();
    // Only a descriptor of our own open for reading can take the lease:
    // a copy of it, so that the caller's keeps no lease state.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    FdCloser closer{own};
    const bool refused = ::fcntl(own, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
    if (!refused)
        ::fcntl(own, F_SETLEASE, F_UNLCK);
    return refused;
}

bool VaultFileSystem::heldOpenForWriting(const QString &path)
{
    const int fd = openToRead(path);
    FdCloser closer{fd};
    return heldOpenForWriting(fd);
}

std::optional<qint64> VaultFileSystem::inPlaceLength(const QString &copy)
{
    static const QRegularExpression form(QStringLiteral("\\.door\\.[0-9a-z]{1,13}\\.([0-9]{1,9})$"));
    const QRegularExpressionMatch match = form.match(copy);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

namespace {

void writeAllAt(int fd, const char *data, qint64 size, qint64 offset, const QString &path)
{
    for (qint64 written = 0; written < size;) {
        const ssize_t count = ::pwrite(fd, data + written, size_t(size - written), offset + written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
        if (count == 0)
            throw VaultError(QStringLiteral("Could not write %1: only %2 of %3 bytes could be written")
                                 .arg(QuestionText::quoted(path))
                                 .arg(written)
                                 .arg(size));
        written += count;
    }
}

qint64 sizeOf(int fd, const QString &path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
    return qint64(st.st_size);
}

} // namespace

VaultFileSystem::InPlace VaultFileSystem::writeInPlace(const QString &path, const QByteArray &expected,
                                                       const QByteArray &bytes, const std::function<void()> &middle)
{
    InPlace result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            result.outcome = InPlace::Outcome::gone;
            return result;
        }
        if (errno == ELOOP)
            throw notRegularError(path);
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
    }
    FdCloser closer{fd};
    if (struct stat st; ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw notRegularError(path);
    // Still the text the door read and judged: else another program's
    // change came between, and the door reads again.
    if (const OutsideFile::Bytes now = readDescriptor(fd, path); now.bytes != expected) {
        result.outcome = InPlace::Outcome::changed;
        return result;
    }
    const qint64 newLength = bytes.size();
    const qint64 half = newLength / 2;
    // The bytes before `known` are the old text's or ours; what lies past
    // it was appended by another program since, and is taken aside before
    // a step that writes there, to go right after the new text.
    qint64 known = expected.size();
    QByteArray tail;
    const auto takeAppended = [&] {
        // A write another program started while one of ours held the file
        // waits for the file and lands as soon as ours is done, which may
        // be after the length is looked at here: an empty write first
        // queues behind such writes (the kernel serves a file's writers in
        // turn), so that the length looked at holds them.
        if (::pwrite(fd, "", 0, 0) < 0 && errno != EINTR)
            throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
        const qint64 size = sizeOf(fd, path);
        if (size <= known)
            return false;
        const qsizetype had = tail.size();
        tail.resize(had + (size - known));
        qint64 got = 0;
        while (got < size - known) {
            const ssize_t count = ::pread(fd, tail.data() + had + got, size_t(size - known - got), known + got);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += count;
        }
        tail.truncate(had + got);
        known += got;
        return got > 0;
    };
    const auto writeAt = [&](const char *data, qint64 size, qint64 offset) {
        takeAppended();
        writeAllAt(fd, data, size, offset, path);
        known = std::max(known, offset + size);
    };
    writeAt(bytes.constData(), half, 0);
    if (middle)
        middle();
    writeAt(bytes.constData() + half, newLength - half, half);
    // The file holds the new text, then what is left of the old one past it
    // (a shorter text), then what was appended meanwhile where it landed:
    // that goes right after the new text, and the file ends there.
    takeAppended();
    if (known > newLength || !tail.isEmpty()) {
        do {
            writeAllAt(fd, tail.constData(), tail.size(), newLength, path);
            known = std::max(known, newLength + tail.size());
        } while (takeAppended());
        if (::ftruncate(fd, newLength + tail.size()) != 0)
            throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
    }
    if (::fsync(fd) != 0 && errno != EINVAL)
        throw VaultError(QStringLiteral("Could not write %1: %2").arg(QuestionText::quoted(path), reason(errno)));
    result.appended = tail.size();
    return result;
}

OutsideFile::Bytes VaultFileSystem::readSwappedOut(const QString &path, bool *heldOpen, int openedBefore)
{
    if (heldOpen)
        *heldOpen = false;
    const int fd = openedBefore >= 0 ? ::fcntl(openedBefore, F_DUPFD_CLOEXEC, 0) : openToRead(path);
    if (fd < 0)
        return readFileToCompare(path);
    FdCloser closer{fd};
    // Read through the descriptor opened before the replace when there is
    // one: a FUSE mount keeps a size of its own for each name of a file
    // for a while, and the name another program appends through is the
    // note's, not the hidden one.
    const auto readIt = [&] { return openedBefore >= 0 ? readDescriptor(fd, path) : readFileToCompare(path); };
    // The swap took the file's name away: no program opens it from now on,
    // but one that opened it before may still be writing (an append that
    // met the swap, a program that keeps it open). A read lease is granted
    // only once no one holds it open for writing. Never waited for here,
    // where the door's lock is held: the caller watches such a file.
    makeLeaseBreaksHarmless();
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN && heldOpen)
        *heldOpen = true;
    OutsideFile::Bytes read;
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat before, after;
        if (::fstat(fd, &before) != 0)
            return readIt();
        read = readIt();
        if (::fstat(fd, &after) != 0)
            break;
        if (before.st_size == after.st_size && nanoseconds(before.st_mtim) == nanoseconds(after.st_mtim)
            && (!read.bytes || read.bytes->size() == after.st_size))
            break;
    }
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return read;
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
        throw VaultError(QStringLiteral("Could not move %1 to %2: %3")
                             .arg(QuestionText::quoted(from), QuestionText::quoted(to), reason(errno)));
}

void VaultFileSystem::remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw VaultError(QStringLiteral("Could not remove %1: %2").arg(QuestionText::quoted(path), reason(errno)));
}

void VaultFileSystem::makeDirectory(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return;
        throw VaultError(
            QStringLiteral("Could not create the folder %1: %2").arg(QuestionText::quoted(path), reason(EEXIST)));
    }
    const int parentEnd = int(path.lastIndexOf(QLatin1Char('/')));
    if (parentEnd > 0)
        makeDirectory(path.left(parentEnd));
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
        throw VaultError(
            QStringLiteral("Could not create the folder %1: %2").arg(QuestionText::quoted(path), reason(errno)));
}

} // namespace tessaly
