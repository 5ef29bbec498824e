#include "PngFile.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QImageWriter>

namespace tessaly {

std::optional<QString> PngFile::write(const QString &path, const QImage &image)
{
    // Encoded whole first, so that the file is replaced in one step with
    // every byte or not at all.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
    if (const std::optional<QString> reason = AtomicFile::write(path, bytes))
        return QStringLiteral("cannot write %1: %2").arg(path, *reason);
    return std::nullopt;
}

} // namespace tessaly
