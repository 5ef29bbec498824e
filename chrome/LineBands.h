#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QTextLayout>

class QPainter;

namespace tessaly {

// A laid-out text drawn line by line, each line within its own band. A
// letter may carry 30 combining marks (the text limit takes that many),
// which the font stacks several lines high: drawn whole, they covered the
// lines above and the title over the text. Clipped to its band, a line
// keeps such a stack to itself.
//
// A band runs from the baseline of the line above down to the next line's
// top (the last one's to `bottom`). Real letters reach out of their line's
// box: a Vietnamese capital with two marks (Ấ, Ẫ, Ễ), Ǻ or Ṏ some 0.1 to
// 0.25 em above its ascent in DejaVu Sans and Sans Mono, 2 to 5 px at 12
// to 32 px, where the line above has only its descent (about 0.24 em) and
// the room between lines. Up to the line above's baseline the marks find
// that room whole, while the letters of the line above stay untouched:
// only their descenders share it, as they do in text drawn unclipped.
class LineBands {
public:
    LineBands() = delete;

    // Draws `layout` at its own position, as QTextLayout::draw with the
    // selections and the clip would, in layout coordinates (the same
    // shaping kept or freed after it). The first line's band reaches
    // `above` over its top (to where the baseline of the text before it
    // lies, or as far as its room goes); `bottom` is where the last line's
    // band ends.
    static void draw(QPainter *painter, QTextLayout &layout, const QList<QTextLayout::FormatRange> &selections,
                     const QRectF &clip, qreal above, qreal bottom);

    // The room a text in `font` keeps above its first line for the marks
    // that reach over the line's box: a capital with two marks (Ấ, Ẫ, Ễ, Ǻ,
    // Ṏ, Ǘ) reaches 2 to 10 px (0.1 to 0.25 em) over the ascent in DejaVu
    // Sans, Serif and Mono at 10 to 45 px. Measured on those letters drawn
    // in the font, once per font, at most half a line.
    static int markRoom(const QFont &font);
};

} // namespace tessaly
