#include "chrome/LineBands.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace tessaly {
namespace {

// The part of `line` inside `strip` (above its box), as the layout would
// draw it were it not clipped: each stretch a selection with a text colour
// covers in that colour (the later selection over the earlier), the rest
// as the line's own formats say. A selection's colour overrides the
// characters' own, which the painter's pen cannot: the strip is drawn into
// an image and the stretches take their colour there, the ink's coverage
// kept.
void drawOver(QPainter *painter, const QTextLayout &layout, const QTextLine &line,
              const QList<QTextLayout::FormatRange> &selections, const QRectF &strip)
{
    const int from = line.textStart();
    const int to = from + line.textLength();
    const QPointF at = layout.position();
    QList<std::pair<QRectF, QBrush>> coloured;
    for (const QTextLayout::FormatRange &range : selections) {
        const QBrush brush = range.format.foreground();
        const int start = std::max(from, range.start);
        const int stop = std::min(to, range.start + range.length);
        if (brush.style() == Qt::NoBrush || start >= stop)
            continue;
        // From the range's first edge in the line to its last (two
        // lookups: a line may hold a mebibyte).
        const qreal a = line.cursorToX(start);
        const qreal b = line.cursorToX(stop);
        coloured.append({QRectF(at.x() + std::min(a, b), strip.top(), std::abs(b - a), strip.height()), brush});
    }
    if (coloured.isEmpty()) {
        painter->save();
        painter->setClipRect(strip, Qt::IntersectClip);
        line.draw(painter, at);
        painter->restore();
        return;
    }
    // Whole pixels from the strip's corner, so that the glyphs fall on the
    // pixels they fall on when drawn straight.
    const QPointF corner(std::floor(strip.left()), std::floor(strip.top()));
    const QSizeF size(std::ceil(strip.right()) - corner.x(), std::ceil(strip.bottom()) - corner.y());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage ink((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (ink.isNull())
        return;
    ink.setDevicePixelRatio(ratio);
    ink.fill(Qt::transparent);
    {
        QPainter onto(&ink);
        onto.setRenderHints(painter->renderHints());
        onto.setFont(painter->font());
        onto.setPen(painter->pen());
        onto.translate(-corner);
        line.draw(&onto, at);
        onto.setCompositionMode(QPainter::CompositionMode_SourceIn);
        for (const auto &[rect, brush] : coloured)
            onto.fillRect(rect, brush);
    }
    painter->save();
    painter->setClipRect(strip, Qt::IntersectClip);
    painter->drawImage(corner, ink);
    painter->restore();
}

} // namespace

void LineBands::draw(QPainter *painter, QTextLayout &layout, const QList<QTextLayout::FormatRange> &selections,
                     const QRectF &clip, qreal above, qreal bottom)
{
    // A layout that keeps no shaping frees it after each draw and itemizes
    // the whole text again at the next: kept while its lines are drawn one
    // by one, and freed after them as a draw would.
    const bool cached = layout.cacheEnabled();
    layout.setCacheEnabled(true);
    const qreal origin = layout.position().y();
    const int lines = layout.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal top = origin + line.y();
        const qreal from = i == 0 ? top - std::max<qreal>(0, above)
                                  : origin + layout.lineAt(i - 1).y() + layout.lineAt(i - 1).ascent();
        if (from >= clip.bottom())
            break;
        const qreal end = i + 1 < lines ? origin + layout.lineAt(i + 1).y() : bottom;
        const QRectF band = clip & QRectF(clip.left(), from, clip.width(), end - from);
        if (band.isEmpty())
            continue;
        const QRectF own = band & QRectF(clip.left(), top, clip.width(), end - top);
        if (!own.isEmpty()) {
            painter->save();
            painter->setClipRect(own, Qt::IntersectClip);
            // The layout draws the lines its clip meets: this line's own
            // box, inside by a little, so that it passes over the lines
            // that only touch it.
            layout.draw(painter, QPointF(), selections, own.adjusted(0, 1.0 / 32, 0, -1.0 / 32));
            painter->restore();
        }
        // The layout clips what it draws to its lines' boxes as soon as it
        // has selections (the editor's colours are selections): what
        // reaches above the box is drawn by the line itself, each colour's
        // stretch in its colour.
        const QRectF over = band & QRectF(clip.left(), from, clip.width(), top - from);
        if (!over.isEmpty())
            drawOver(painter, layout, line, selections, over);
    }
    if (!cached) {
        layout.setCacheEnabled(false);
        // Over no line: only the freeing.
        layout.draw(painter, QPointF(), {}, QRectF(0, origin - 2, 1, 1));
    }
}

int LineBands::markRoom(const QFont &font)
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

} // namespace tessaly
