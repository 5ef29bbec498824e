#pragma once

// Small hand-made media files: plain pictures, a JPEG with an orientation
// tag, and a short Motion-JPEG video in an AVI container, written byte by
// byte so that no outside tool is needed.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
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

namespace avi {

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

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

} // namespace tessaly::test
