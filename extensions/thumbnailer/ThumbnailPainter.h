#pragma once

#include "extensions/common/ThumbnailLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace tessaly {

// Draws a note's thumbnail card with QtGui: the fonts of the layout's three
// kinds and their line heights, and the card itself on an image at 72 dots
// per inch, so that a point of the layout is a pixel. Needs a
// QGuiApplication (for the fonts), never a display.
class ThumbnailPainter {
public:
    // The system sans-serif and monospaced families at the layout's size
    // for a card of this height.
    static QFont font(ThumbnailLayout::Font kind, qreal cardHeight);
    static ThumbnailLayout::LineHeights lineHeights(qreal cardHeight);

    static QColor toQColor(const RgbaColor &color);

    // The layout of the items on a width x height card.
    static QList<ThumbnailLayout::Line> layout(const QList<ProcessedItem> &items, int width, int height, bool isDark);

    // The card, width x height pixels, transparent outside its rounded
    // corners.
    static QImage draw(const QList<ProcessedItem> &items, int width, int height, bool isDark);
};

} // namespace tessaly
