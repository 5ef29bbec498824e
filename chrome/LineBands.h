#pragma once

#include <QList>
#include <QRectF>
#include <QTextLayout>

class QPainter;

namespace tessaly {

// A laid-out text drawn line by line, each line within its own band: from
// its top to the next line's top, the last one's to `bottom`, across the
// whole clip. A letter may carry 30 combining marks (the text limit takes
// that many), which the font stacks several lines high: drawn whole, they
// covered the lines above and the title over the text. Clipped to its band,
// a line keeps its marks.
class LineBands {
public:
    LineBands() = delete;

    // Draws `layout` at its own position, as QTextLayout::draw with the
    // selections and the clip would, in layout coordinates (the same
    // shaping kept or freed after it); `bottom` is where the last line's
    // band ends.
    static void draw(QPainter *painter, QTextLayout &layout, const QList<QTextLayout::FormatRange> &selections,
                     const QRectF &clip, qreal bottom);
};

} // namespace tessaly
