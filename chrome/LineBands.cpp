#include "chrome/LineBands.h"

#include <QPainter>
#include <QTextLine>

namespace tessaly {

void LineBands::draw(QPainter *painter, QTextLayout &layout, const QList<QTextLayout::FormatRange> &selections,
                     const QRectF &clip, qreal bottom)
{
    // A layout that keeps no shaping frees it after each draw and itemizes
    // the whole text again at the next: kept while its lines are drawn one
    // by one, and freed after them as a draw would.
    const bool cached = layout.cacheEnabled();
    layout.setCacheEnabled(true);
    const qreal origin = layout.position().y();
    const int lines = layout.lineCount();
    for (int i = 0; i < lines; ++i) {
        const qreal top = origin + layout.lineAt(i).y();
        if (top >= clip.bottom())
            break;
        const qreal end = i + 1 < lines ? origin + layout.lineAt(i + 1).y() : bottom;
        const QRectF band = clip & QRectF(clip.left(), top, clip.width(), end - top);
        if (band.isEmpty())
            continue;
        painter->save();
        painter->setClipRect(band, Qt::IntersectClip);
        // Inside the band by a little, so that the layout passes over the
        // lines that only touch it.
        layout.draw(painter, QPointF(), selections, band.adjusted(0, 1.0 / 32, 0, -1.0 / 32));
        painter->restore();
    }
    if (!cached) {
        layout.setCacheEnabled(false);
        // Over no line: only the freeing.
        layout.draw(painter, QPointF(), {}, QRectF(0, origin - 2, 1, 1));
    }
}

} // namespace tessaly
