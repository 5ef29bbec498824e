#include "PictureReader.h"

#include "MediaFormatting.h"

#include "platform/Logging.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessaly {

namespace {

// How much of a picture's start is looked at for its JPEG frame header: past
// room for the usual metadata segments ahead of it.
constexpr qint64 headerBytes = 256 * 1024;

// What a JPEG's frame header says of how it is decoded.
struct JpegFrame {
    bool buffered = true; // its coefficients are all kept until the last scan
    qint64 coefficientBytes = 0; // what keeping them takes
};

quint16 bigEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

// Walks a JPEG's segments up to its first scan. A progressive frame, or a
// first scan that leaves out some colours (more scans follow), keeps every
// coefficient of the whole picture while it decodes: two bytes for each of
// the 64 of every 8x8 block of every colour, at that colour's sampling.
// Anything unreadable within the header counts as buffered, the costlier
// case.
JpegFrame jpegFrame(const QByteArray &bytes, QSize declared)
{
    struct Component {
        int h = 1;
        int v = 1;
    };
    JpegFrame frame;
    QList<Component> components;
    bool progressive = false;
    qsizetype at = 2; // past the start of image
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes.at(at)) != 0xFF)
            break;
        const quint8 marker = quint8(bytes.at(at + 1));
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const int length = bigEndian16(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        const qsizetype body = at + 4;
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && length >= 8) {
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const int count = quint8(bytes.at(body + 5));
            if (length < 8 + 3 * count)
                break;
            for (int i = 0; i < count; ++i) {
                const quint8 sampling = quint8(bytes.at(body + 6 + 3 * i + 1));
                components.push_back({std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
        } else if (marker == 0xDA && length >= 3 && !components.isEmpty()) {
            const int inScan = quint8(bytes.at(body));
            frame.buffered = progressive || inScan < components.size();
            break;
        }
        at += 2 + length;
    }
    if (!frame.buffered)
        return frame;
    int maxH = 1;
    int maxV = 1;
    for (const Component &c : components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    if (components.isEmpty())
        components = {{1, 1}, {1, 1}, {1, 1}, {1, 1}}; // the most a JPEG has at full sampling
    const auto blocks = [](qint64 side, int factor, int most) {
        const qint64 sampled = (side * factor + most - 1) / most;
        return (sampled + 7) / 8;
    };
    for (const Component &c : components)
        frame.coefficientBytes += blocks(declared.width(), c.h, maxH) * blocks(declared.height(), c.v, maxV) * 64 * 2;
    return frame;
}

// The size a picture of `upright` pixels (as shown, its orientation tag
// applied) is decoded at to fit `bound`, before that tag turns it.
QSize fittedSize(QSize stored, bool turned, QSize bound)
{
    if (bound.isEmpty())
        return stored;
    const QSize upright = turned ? stored.transposed() : stored;
    if (upright.width() <= bound.width() && upright.height() <= bound.height())
        return stored;
    const QSize fitted = upright.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return turned ? fitted.transposed() : fitted;
}

ImageDecoder::Result refused(const QString &why) { return {QImage(), why, {}}; }

// A count of pixels as a user reads it: "134.2 megapixels", one decimal at
// most, whatever the locale.
QString megapixels(qint64 pixels)
{
    QString number = QString::number(std::round(double(pixels) / 1e5) / 10, 'f', 1);
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    return number + QStringLiteral(" megapixels");
}

// A picture past the limits is told in the log, from the thread that read
// its header.
ImageDecoder::Result tooLarge(const QString &why)
{
    qCInfo(log::media, "Refused a picture: %s", qUtf8Printable(why));
    return refused(why);
}

} // namespace

qint64 PictureReader::decodingBytes(const QByteArray &format, QSize declared, QSize decoded, const QByteArray &header)
{
    const qint64 full = qint64(declared.width()) * declared.height() * 4;
    if (format != "jpeg")
        // Most formats decode the whole picture and scale it afterwards.
        return full;
    // JPEG scales inside its decoder; a buffered one keeps its coefficients
    // besides.
    const qint64 output = qint64(decoded.width()) * decoded.height() * 4;
    const JpegFrame frame = jpegFrame(header, declared);
    return output + (frame.buffered ? frame.coefficientBytes : 0);
}

ImageDecoder::Result PictureReader::read(QIODevice &device, QSize bound, ImageDecoderLimits limits)
{
    const QByteArray header = device.peek(headerBytes);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return refused(QStringLiteral("Not a picture: %1").arg(reader.errorString()));
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return refused(QStringLiteral("The picture does not say its size"));
    const qint64 pixels = qint64(declared.width()) * declared.height();
    if (pixels > limits.maxPixels)
        return tooLarge(QStringLiteral("The picture declares %1 x %2 pixels (%3), more than %4")
                           .arg(declared.width())
                           .arg(declared.height())
                           .arg(megapixels(pixels), megapixels(limits.maxPixels)));
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize decoded = fittedSize(declared, turned, bound);
    const qint64 bytes = decodingBytes(format, declared, decoded, header);
    if (bytes > limits.maxBytes)
        return tooLarge(QStringLiteral("Decoding the picture would take %1 of memory, more than %2")
                           .arg(formatByteCount(bytes), formatByteCount(limits.maxBytes)));
    if (decoded != declared)
        reader.setScaledSize(decoded);
    const QSize upright = turned ? declared.transposed() : declared;
    QImage image;
    if (!reader.read(&image))
        return {QImage(), QStringLiteral("The picture does not decode: %1").arg(reader.errorString()), upright};
    return {image, {}, upright};
}

} // namespace tessaly
