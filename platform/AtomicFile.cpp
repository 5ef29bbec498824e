#include "AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tessaly {

std::optional<QString> AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that each write reaches the temporary file here and its
    // failure is seen: buffered bytes would only be written by commit(),
    // which does not notice that this failed and renames the cut-off
    // temporary file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const auto fail = [&file](const QString &reason) {
        file.cancelWriting(); // the temporary file is removed, the target untouched
        return std::optional<QString>(reason);
    };
    qint64 written = 0;
    while (written < bytes.size()) {
        // A write cut short (disk full, file size limit) answers with what
        // got through and no error; the next one fails and tells why.
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count < 0)
            return fail(file.errorString());
        if (count == 0)
            return fail(QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(bytes.size()));
        written += count;
    }
    // Some file systems report a failed write only when the data goes to
    // the disk; commit() syncs too, but ignores what that answers. A file
    // that cannot be synced at all (EINVAL) is written as it is.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace tessaly
