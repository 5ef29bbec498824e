// tessaly-picture-decoder WIDTH HEIGHT MAX_PIXELS MAX_BYTES [FILE]: decodes
// the picture of FILE, or of standard input when none is named, no larger
// than WIDTH x HEIGHT (0 0: at its own size) and within the header limits
// given (PictureReader), and writes it to standard output in ImageDecoder's
// answer form, then ends. The program runs it under a processor time and a
// memory limit and kills it when the picture is no longer wanted: whatever
// a picture makes the decoders do costs the program nothing.

#include "media/ImageDecoder.h"
#include "media/PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaly;

namespace {

void writeAll(const char *bytes, qsizetype size)
{
    qsizetype written = 0;
    while (written < size) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes + written, size_t(size - written));
        if (n <= 0)
            ::_exit(1);
        written += n;
    }
}

[[noreturn]] void answer(ImageDecoder::Result result)
{
    if (!result.image.isNull()) {
        const QImage::Format format = result.image.format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied)
            result.image = result.image.convertToFormat(result.image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                      : QImage::Format_RGB32);
        if (result.image.isNull())
            result.failure = QStringLiteral("No memory for the decoded picture");
    }
    const QByteArray head = ImageDecoder::answerHead(result);
    writeAll(head.constData(), head.size());
    if (!result.image.isNull())
        writeAll(reinterpret_cast<const char *>(result.image.constBits()), result.image.sizeInBytes());
    // Nothing is torn down: the program takes the answer and kills this
    // process as soon as it is complete.
    ::_exit(0);
}

[[noreturn]] void refuse(const QString &why) { answer({QImage(), why, {}}); }

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() != 5 && arguments.size() != 6) {
        std::fprintf(stderr, "usage: tessaly-picture-decoder WIDTH HEIGHT MAX_PIXELS MAX_BYTES [FILE]\n");
        return 2;
    }
    const QSize bound(arguments.at(1).toInt(), arguments.at(2).toInt());
    ImageDecoderLimits limits;
    limits.maxPixels = arguments.at(3).toLongLong();
    limits.maxBytes = arguments.at(4).toLongLong();

    QFile file;
    QBuffer buffer;
    QIODevice *device = &buffer;
    if (arguments.size() == 6) {
        // Opened without waiting, and read only when a regular file: a pipe
        // would have the decoder wait for a writer.
        const int fd = ::open(argv[5], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            refuse(QStringLiteral("Cannot open the picture: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        struct stat status{};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            refuse(QStringLiteral("Not a file"));
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            refuse(file.errorString());
        device = &file;
    } else {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            refuse(in.errorString());
        buffer.setData(in.readAll());
        buffer.open(QIODevice::ReadOnly);
    }
    // A drawing lays out its text with the fonts of a graphical
    // application, which is made for drawings alone: starting one costs
    // time, and its platform layer makes a runtime folder when the session
    // has none. Nothing is ever shown.
    std::optional<QGuiApplication> application;
    const QByteArray format = QImageReader::imageFormat(device);
    if (format == "svg" || format == "svgz") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application.emplace(argc, argv);
    }
    answer(PictureReader::read(*device, bound, limits));
}
