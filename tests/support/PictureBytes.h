#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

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

} // namespace tessaly::test
