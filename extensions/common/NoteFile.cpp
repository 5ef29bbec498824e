#include "NoteFile.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {

namespace {

NoteFile::Read failure(const QString &message) { return {std::nullopt, message}; }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

NoteFile::Read NoteFile::read(const QString &path)
{
    // Opened without blocking and checked on the open descriptor, so that a
    // FIFO swapped in after a look at the path cannot hang the tool.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failure(QStringLiteral("cannot read %1: %2").arg(path, systemError(errno)));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(QStringLiteral("cannot read %1: %2").arg(path, systemError(error)));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return failure(QStringLiteral("cannot read %1: not a regular file").arg(path));
    }
    if (status.st_size > maximumSize) {
        ::close(fd);
        return failure(QStringLiteral("cannot read %1: larger than 16 MiB").arg(path));
    }

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    // One byte more than allowed tells a file that grew since its size was
    // taken.
    const QByteArray bytes = file.read(maximumSize + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > maximumSize)
        return failure(QStringLiteral("cannot read %1: larger than 16 MiB").arg(path));

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return failure(QStringLiteral("%1 is not valid UTF-8").arg(path));
    return {std::move(text), QString()};
}

QString NoteFile::title(const QString &path) { return QFileInfo(path).completeBaseName(); }

QList<ProcessedItem> NoteFile::items(const QString &text)
{
    const QSet<ItemType> none;
    return BlockParser().process(MarkupParser(PrefixMapping::defaults()), text, none, false);
}

} // namespace tessaly
