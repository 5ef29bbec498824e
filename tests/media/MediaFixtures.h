#pragma once

// Small hand-made media files: plain pictures, a JPEG with an orientation
// tag, a JPEG declaring far more pixels than it holds, and short Motion-JPEG
// videos in an AVI container and in an MP4 one whose track carries a
// display rotation, written byte by byte so that no outside tool is needed.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QSysInfo>
#include <QtEndian>

namespace tessaly::test {

inline QImage filledImage(QSize size, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A JPEG of `image` whose Exif orientation tag says how to turn it upright
// (6: rotate 90 degrees clockwise).
inline QByteArray jpegWithOrientation(const QImage &image, quint16 orientation)
{
    const QByteArray jpeg = encoded(image, "JPEG");
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8); // big-endian TIFF header, first IFD at 8
    exif += QByteArray("\0\x01", 2);              // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    exif += char(orientation >> 8);
    exif += char(orientation & 0xff);
    exif += QByteArray("\0\0", 2);     // value padding
    exif += QByteArray("\0\0\0\0", 4); // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = quint16(exif.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2); // right after the start-of-image marker
}

// A small JPEG whose frame header declares `size`, far more pixels than
// its few bytes hold: a picture bomb for the readers' limits.
inline QByteArray jpegDeclaring(QSize size)
{
    QByteArray jpeg = encoded(filledImage({8, 8}), "JPEG");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    // Marker, length, precision, then height and width, big-endian.
    jpeg[frame + 5] = char(size.height() >> 8);
    jpeg[frame + 6] = char(size.height() & 0xff);
    jpeg[frame + 7] = char(size.width() >> 8);
    jpeg[frame + 8] = char(size.width() & 0xff);
    return jpeg;
}

// The bytes of a number in the order a container format stores it.
template <typename T>
inline QByteArray numberBytes(T value, QSysInfo::Endian order)
{
    QByteArray bytes(qsizetype(sizeof(T)), '\0');
    if (order == QSysInfo::LittleEndian)
        qToLittleEndian(value, bytes.data());
    else
        qToBigEndian(value, bytes.data());
    return bytes;
}

namespace avi {

inline QByteArray le32(quint32 value) { return numberBytes(value, QSysInfo::LittleEndian); }
inline QByteArray le16(quint16 value) { return numberBytes(value, QSysInfo::LittleEndian); }

inline QByteArray chunk(const char *id, const QByteArray &data)
{
    QByteArray bytes = QByteArray(id, 4) + le32(quint32(data.size())) + data;
    if (data.size() % 2)
        bytes += '\0';
    return bytes;
}

inline QByteArray list(const char *type, const QByteArray &data) { return chunk("LIST", QByteArray(type, 4) + data); }

} // namespace avi

// A Motion-JPEG AVI of `frames` copies of `frame` at 25 frames a second.
inline QByteArray mjpegAvi(const QImage &frame, int frames = 10)
{
    using namespace avi;
    const QByteArray jpeg = encoded(frame, "JPEG");
    const quint32 w = quint32(frame.width());
    const quint32 h = quint32(frame.height());
    const quint32 count = quint32(frames);
    QByteArray mainHeader = le32(40000) + le32(jpeg.size() * 25) + le32(0) + le32(0x10) + le32(count) + le32(0)
        + le32(1) + le32(quint32(jpeg.size())) + le32(w) + le32(h) + QByteArray(16, '\0');
    QByteArray streamHeader = QByteArray("vidsMJPG", 8) + le32(0) + le16(0) + le16(0) + le32(0) + le32(1)
        + le32(25) + le32(0) + le32(count) + le32(quint32(jpeg.size())) + le32(0xFFFFFFFF) + le32(0) + le16(0)
        + le16(0) + le16(quint16(w)) + le16(quint16(h));
    QByteArray format = le32(40) + le32(w) + le32(h) + le16(1) + le16(24) + QByteArray("MJPG", 4)
        + le32(w * h * 3) + le32(0) + le32(0) + le32(0) + le32(0);
    const QByteArray header =
        list("hdrl", chunk("avih", mainHeader) + list("strl", chunk("strh", streamHeader) + chunk("strf", format)));
    QByteArray movie;
    QByteArray index;
    for (int i = 0; i < frames; ++i) {
        index += QByteArray("00dc", 4) + le32(0x10) + le32(quint32(4 + movie.size())) + le32(quint32(jpeg.size()));
        movie += chunk("00dc", jpeg);
    }
    const QByteArray body = QByteArray("AVI ", 4) + header + list("movi", movie) + chunk("idx1", index);
    return chunk("RIFF", body);
}

namespace mp4 {

inline QByteArray be32(quint32 value) { return numberBytes(value, QSysInfo::BigEndian); }
inline QByteArray be16(quint16 value) { return numberBytes(value, QSysInfo::BigEndian); }

inline QByteArray box(const char *type, const QByteArray &data)
{
    return be32(quint32(8 + data.size())) + QByteArray(type, 4) + data;
}

// A box with a version (0) and flags.
inline QByteArray fullBox(const char *type, quint32 flags, const QByteArray &data)
{
    return box(type, be32(flags & 0xFFFFFF) + data);
}

// A transformation matrix in the file's fixed-point form: a, b, c, d in
// 16.16, no translation, w = 1 in 2.30.
inline QByteArray matrix(qint32 a, qint32 b, qint32 c, qint32 d)
{
    return be32(quint32(a)) + be32(quint32(b)) + be32(0) + be32(quint32(c)) + be32(quint32(d)) + be32(0) + be32(0)
        + be32(0) + be32(0x40000000);
}

} // namespace mp4

// A Motion-JPEG MP4 of `frames` copies of `frame` at 25 frames a second,
// whose track is turned `rotation` degrees clockwise for display (0, 90,
// 180 or 270), the way cameras record a phone held upright.
inline QByteArray mjpegMp4(const QImage &frame, int rotation = 0, int frames = 10)
{
    using namespace mp4;
    constexpr qint32 one = 0x10000;
    QByteArray turn;
    switch (rotation) {
    case 90:
        turn = matrix(0, one, -one, 0);
        break;
    case 180:
        turn = matrix(-one, 0, 0, -one);
        break;
    case 270:
        turn = matrix(0, -one, one, 0);
        break;
    default:
        turn = matrix(one, 0, 0, one);
    }
    const QByteArray jpeg = encoded(frame, "JPEG");
    const quint32 count = quint32(frames);
    const quint16 w = quint16(frame.width());
    const quint16 h = quint16(frame.height());

    const QByteArray ftyp = box("ftyp", QByteArray("isom", 4) + be32(512) + QByteArray("isomiso2mp41", 12));
    const QByteArray mvhd = fullBox("mvhd", 0,
                                    be32(0) + be32(0) + be32(1000) + be32(count * 40) + be32(one) + be16(0x100)
                                        + QByteArray(10, '\0') + matrix(one, 0, 0, one) + QByteArray(24, '\0')
                                        + be32(2));
    const QByteArray tkhd = fullBox("tkhd", 3,
                                    be32(0) + be32(0) + be32(1) + be32(0) + be32(count * 40) + QByteArray(8, '\0')
                                        + be16(0) + be16(0) + be16(0) + be16(0) + turn + be32(quint32(w) << 16)
                                        + be32(quint32(h) << 16));
    const QByteArray mdhd = fullBox("mdhd", 0, be32(0) + be32(0) + be32(25) + be32(count) + be16(0x55c4) + be16(0));
    const QByteArray hdlr =
        fullBox("hdlr", 0, be32(0) + QByteArray("vide", 4) + QByteArray(12, '\0') + QByteArray("Video", 6));
    const QByteArray vmhd = fullBox("vmhd", 1, QByteArray(8, '\0'));
    const QByteArray dinf = box("dinf", fullBox("dref", 0, be32(1) + fullBox("url ", 1, {})));
    const QByteArray entry = box("jpeg", QByteArray(6, '\0') + be16(1) + QByteArray(16, '\0') + be16(w) + be16(h)
                                             + be32(0x480000) + be32(0x480000) + be32(0) + be16(1)
                                             + QByteArray(32, '\0') + be16(24) + be16(0xFFFF));
    QByteArray sizes;
    for (int i = 0; i < frames; ++i)
        sizes += be32(quint32(jpeg.size()));
    const auto moovWith = [&](quint32 dataOffset) {
        const QByteArray stbl = box("stbl", fullBox("stsd", 0, be32(1) + entry)
                                                + fullBox("stts", 0, be32(1) + be32(count) + be32(1))
                                                + fullBox("stsc", 0, be32(1) + be32(1) + be32(count) + be32(1))
                                                + fullBox("stsz", 0, be32(0) + be32(count) + sizes)
                                                + fullBox("stco", 0, be32(1) + be32(dataOffset)));
        const QByteArray mdia = box("mdia", mdhd + hdlr + box("minf", vmhd + dinf + stbl));
        return box("moov", mvhd + box("trak", tkhd + mdia));
    };
    // The samples follow the header boxes: their offset is known once the
    // header's size is, which the offset's value does not change.
    const quint32 dataOffset = quint32(ftyp.size() + moovWith(0).size() + 8);
    return ftyp + moovWith(dataOffset) + box("mdat", jpeg.repeated(frames));
}

} // namespace tessaly::test
