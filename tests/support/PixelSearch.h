#pragma once

// Looking for a colour in a drawing: where a stroke covers a whole pixel,
// the pixel holds the pen's colour (laid over what is below it, for a
// translucent pen).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>

namespace tessaly::test {

// Whether a pixel of the image is the opaque colour, give or take
// `tolerance` in each channel (the rounding of a translucent pen's blend).
inline bool holdsColour(const QImage &drawing, const QColor &colour, int tolerance = 1)
{
    const QImage image = drawing.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qRed(row[x]) - qRed(wanted)) <= tolerance && std::abs(qGreen(row[x]) - qGreen(wanted)) <= tolerance
                && std::abs(qBlue(row[x]) - qBlue(wanted)) <= tolerance)
                return true;
        }
    }
    return false;
}

// The topmost row from `fromY` to before `toY` in which the two drawings
// differ between columns `left` and `right` (exclusive), or the drawing's
// height where they do not: how high a letter drawn into one of them
// reaches.
inline int topmostDifference(const QImage &drawn, const QImage &bare, int left, int right, int fromY, int toY)
{
    for (int y = std::max(0, fromY); y < toY; ++y) {
        for (int x = left; x < right; ++x) {
            if (drawn.pixel(x, y) != bare.pixel(x, y))
                return y;
        }
    }
    return drawn.height();
}

// How far above its baseline a letter's ink reaches drawn alone in a font:
// how much room its marks need.
inline int inkAbove(const QFont &font, const QString &letter)
{
    QTextLayout alone(letter, font);
    alone.beginLayout();
    alone.createLine().setLineWidth(1000);
    alone.endLayout();
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        alone.draw(&painter, QPointF(10, 200 - alone.lineAt(0).ascent()));
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return 200 - y;
        }
    }
    return 0;
}

// How many pixels of the drawing are of a strong colour (far from every
// grey): text drawn in black, white or grey, antialiased, has none; an emoji
// of the colour font has hundreds.
inline int colouredPixels(const QImage &drawing)
{
    const QImage image = drawing.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int high = std::max({qRed(row[x]), qGreen(row[x]), qBlue(row[x])});
            const int low = std::min({qRed(row[x]), qGreen(row[x]), qBlue(row[x])});
            count += int(high - low > 96);
        }
    }
    return count;
}

// The topmost row holding a pixel other than `background`, or the
// drawing's height when there is none.
inline int topmostInk(const QImage &drawing, const QColor &background)
{
    const QImage image = drawing.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xFFFFFF) != (background.rgb() & 0xFFFFFF))
                return y;
        }
    }
    return image.height();
}

} // namespace tessaly::test
