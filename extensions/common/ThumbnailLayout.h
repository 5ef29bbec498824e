#pragma once

#include "TessalyCore/ProcessedItem.h"
#include "TessalyCore/RgbaColor.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace tessaly {

// Where the lines of a note's thumbnail go: a rounded card with up to 30
// lines of item text, coloured and set by item type. Pure layout: the one
// thing it needs of the fonts, the natural height of a line in each, is
// handed in, and the painter draws what it returns.
//
// Coordinates are points from the card's top-left corner, y growing
// downwards; at scale 1 points are pixels.
class ThumbnailLayout {
public:
    enum class Font { regular, semibold, monospaced };

    struct Line {
        ItemType type = ItemType::plainText;
        QString text;
        RgbaColor color;
        Font font = Font::regular;
        QRectF rect;

        friend bool operator==(const Line &, const Line &) = default;
    };

    // The natural height of one line of text in each font.
    struct LineHeights {
        qreal regular = 0;
        qreal semibold = 0;
        qreal monospaced = 0;
        qreal of(Font font) const;
    };

    static constexpr int maximumLines = 30;
    static constexpr qsizetype maximumCharacters = 120;
    // How much of a note file the card is made from: its first lines up to
    // this many bytes. The card shows at most 30 lines of 120 characters
    // (14,400 bytes at most in UTF-8); the rest leaves room for the blank
    // lines, comments and block lines it leaves out.
    static constexpr qint64 readLength = 64 * 1024;
    static constexpr qreal inset = 6;
    static constexpr qreal cornerRadius = 4;
    // Added to a line's natural height.
    static constexpr qreal lineGap = 1.5;

    // The font size for a card of this height; headings are larger by
    // headingScale.
    static qreal fontSize(qreal height);
    static constexpr qreal headingScale = 1.15;

    static RgbaColor background(bool isDark);
    static RgbaColor color(ItemType type, bool isDark);
    static Font font(ItemType type);

    // The lines in drawing order, top to bottom. Block delimiters and
    // comments are left out; the first line whose bottom would pass the
    // inset bottom edge ends the list.
    static QList<Line> lines(const QList<ProcessedItem> &items, qreal width, qreal height, bool isDark,
                             const LineHeights &heights);
};

} // namespace tessaly
