#include "TextMetrics.h"

#include "items/text/AttributedTextBuilder.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>

#include <cmath>

namespace tessaly {

namespace {

struct Key {
    double size;
    QString family;
    bool operator==(const Key &other) const { return size == other.size && family == other.family; }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    // -0 compares equal to 0 and so must hash alike.
    const double size = key.size == 0 ? 0.0 : key.size;
    return qHashMulti(seed, size, key.family);
}

QHash<Key, int> &cache()
{
    static QHash<Key, int> heights;
    return heights;
}

} // namespace

QFont TextMetrics::font(double fontSize, const QString &fontFamily)
{
    return AttributedTextBuilder::baseFont(fontFamily, std::nullopt, std::isfinite(fontSize) ? fontSize : 15.0, false);
}

int TextMetrics::lineHeight(double fontSize, const QString &fontFamily)
{
    const Key key{fontSize, fontFamily};
    const auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    const int height = int(std::ceil(QFontMetricsF(font(fontSize, fontFamily)).lineSpacing()));
    cache().insert(key, height);
    return height;
}

int TextMetrics::markRoom(const QFont &font)
{
    static QHash<QString, int> rooms;
    const QString key = font.key();
    const auto found = rooms.constFind(key);
    if (found != rooms.constEnd())
        return *found;
    // The letters whose marks reach highest, precomposed and composed, as
    // the text draws them: the font's own glyphs or its fallback's.
    const QString letters = QStringLiteral("\u1EA4\u1EAA\u1EC4\u01FA\u1E4E\u01D7\u01D8A\u0308\u0301");
    QTextLayout layout(letters, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QFontMetricsF metrics(font);
    const qreal most = std::ceil(metrics.lineSpacing() / 2);
    const int margin = int(most) + 2;
    QImage image(int(std::ceil(line.naturalTextWidth())) + 2 * margin,
                 int(std::ceil(line.height())) + 2 * margin, QImage::Format_RGB32);
    int room = 0;
    if (!image.isNull()) {
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            line.draw(&painter, QPointF(margin, margin));
        }
        // The first row with ink, from the top: what lies over the line's
        // top (at `margin`) is the room the marks need.
        for (int y = 0; y < margin && room == 0; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            if (std::any_of(row, row + image.width(), [](QRgb pixel) { return pixel != qRgb(255, 255, 255); }))
                room = margin - y;
        }
    }
    room = std::min(room, int(most));
    rooms.insert(key, room);
    return room;
}

int TextMetrics::measuredCount()
{
    return int(cache().size());
}

} // namespace tessaly
