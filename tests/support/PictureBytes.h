#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <zlib.h>

namespace tessaly::test {

// The bytes of a small picture that decodes: two pixels of the colour as
// PNG.
inline QByteArray pngPictureBytes(Qt::GlobalColor colour = Qt::red)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A progressive JPEG of a few hundred bytes whose frame header declares
// `size` with `components` colours at full sampling, and whose one scan
// holds almost nothing: a decoder that believes the header keeps two bytes
// for every pixel of every colour and works through all of them.
inline QByteArray progressiveJpegDeclaring(QSize size, int components = 1)
{
    const auto put16 = [](QByteArray &bytes, int value) {
        bytes += char((value >> 8) & 0xFF);
        bytes += char(value & 0xFF);
    };
    QByteArray jpeg("\xFF\xD8", 2); // start of image
    // One quantisation table of ones.
    jpeg += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, char(1));
    // The progressive frame: precision, height, width, then each colour's
    // number, sampling (1x1) and table.
    jpeg += QByteArray("\xFF\xC2", 2);
    put16(jpeg, 8 + 3 * components);
    jpeg += char(8);
    put16(jpeg, size.height());
    put16(jpeg, size.width());
    jpeg += char(components);
    for (int i = 1; i <= components; ++i) {
        jpeg += char(i);
        jpeg += char(0x11);
        jpeg += char(0);
    }
    // A DC table with one code, one bit long, for "no difference".
    jpeg += QByteArray("\xFF\xC4\x00\x14\x00\x01", 6) + QByteArray(15, char(0)) + QByteArray(1, char(0));
    // The first scan: the DC coefficients of every colour.
    jpeg += QByteArray("\xFF\xDA", 2);
    put16(jpeg, 6 + 2 * components);
    jpeg += char(components);
    for (int i = 1; i <= components; ++i) {
        jpeg += char(i);
        jpeg += char(0);
    }
    jpeg += QByteArray(3, char(0)); // spectral selection 0-0, no approximation
    jpeg += QByteArray(280 - jpeg.size(), char(0));
    jpeg += QByteArray("\xFF\xD9", 2); // end of image
    return jpeg;
}

// A progressive JPEG of one colour declaring `size`, whose one scan (a DC
// table, the scan's header and one byte, 33 bytes) comes `scans` times: its
// header declares no more than an honest picture, yet a decoder works through
// every coefficient of the picture once for each scan. 11000 x 11000 and
// 2,000 scans are 66 KB that take a minute.
inline QByteArray scanRepeatedJpeg(QSize size, int scans)
{
    QByteArray jpeg = progressiveJpegDeclaring(size);
    const qsizetype tableAt = jpeg.indexOf(QByteArray("\xFF\xC4", 2));
    const QByteArray scan = jpeg.mid(tableAt, 22 + 10) + QByteArray(1, char(0));
    jpeg.truncate(tableAt);
    for (int i = 0; i < scans; ++i)
        jpeg += scan;
    jpeg += QByteArray("\xFF\xD9", 2); // end of image
    return jpeg;
}

// A drawing of 400 x 300 whose text is `inflated` bytes, nearly all of them
// spaces, gzip-compressed at the best ratio: 512 MiB are 510 KB.
inline QByteArray compressedDrawing(qint64 inflated)
{
    const QByteArray head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">";
    const QByteArray tail = "<rect width=\"400\" height=\"300\" fill=\"red\"/></svg>";
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    const QByteArray spaces(1 << 20, ' ');
    const auto put = [&](const QByteArray &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        do {
            char buffer[65536];
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    put(head, Z_NO_FLUSH);
    for (qint64 left = inflated - head.size() - tail.size(); left > 0; left -= spaces.size())
        put(left >= spaces.size() ? spaces : spaces.left(left), Z_NO_FLUSH);
    put(tail, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace tessaly::test
