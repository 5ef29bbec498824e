#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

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

} // namespace tessaly::test
