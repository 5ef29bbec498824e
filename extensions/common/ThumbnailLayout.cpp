/*
 * Works out the text, colour, font and rectangle of each line on a note's thumbnail card. lines()
 * walks the parsed items from top to bottom, asks font() and color() about each type, and uses the
 * caller's line heights to decide how many fit. Nothing is drawn or measured here, so the heights
 * handed in must match the fonts used for painting.
 */
#include "ThumbnailLayout.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/SystemColors.h"

#include <algorithm>

namespace tessaly {

namespace {

// A grey of the given white level, each component the whole part of
// level x 255.
RgbaColor grey(double level)
{
    // The conversion cuts off the fraction: level 0.15 gives 38.25 and so 38, and 0.97 gives 247.
    const int component = int(level * 255);
    return {component, component, component, 1.0};
}

} // namespace

qreal ThumbnailLayout::LineHeights::of(Font font) const
{
    switch (font) {
    case Font::semibold:
        return semibold;
    case Font::monospaced:
        return monospaced;
    case Font::regular:
        break;
    }
    return regular;
}

// Heights up to 200 give 5 and heights from 320 give 8; between them the size grows evenly, so 256
// gives 6.4.
qreal ThumbnailLayout::fontSize(qreal height) { return std::clamp(height / 40, qreal(5), qreal(8)); }

RgbaColor ThumbnailLayout::background(bool isDark) { return grey(isDark ? 0.15 : 0.97); }

RgbaColor ThumbnailLayout::color(ItemType type, bool isDark)
{
    const auto named = [isDark](SystemColors::Name name) { return SystemColors::color(name, isDark); };
    switch (type) {
    case ItemType::heading:
        return isDark ? grey(1) : grey(0);
    case ItemType::task:
        return named(SystemColors::green);
    case ItemType::completion:
    case ItemType::code:
    case ItemType::math:
    case ItemType::media:
        return named(SystemColors::gray);
    case ItemType::highlight:
        return named(SystemColors::orange);
    case ItemType::question:
        return named(SystemColors::purple);
    case ItemType::quotation:
        return named(SystemColors::teal);
    case ItemType::bullet:
    case ItemType::numbered:
        return grey(isDark ? 0.8 : 0.2);
    case ItemType::timer:
    case ItemType::loopingTimer:
        return named(SystemColors::pink);
    default:
        break;
    }
    // Types without a case of their own end here, in a grey slightly nearer the text extreme than
    // that of list items.
    return grey(isDark ? 0.85 : 0.15);
}

ThumbnailLayout::Font ThumbnailLayout::font(ItemType type)
{
    switch (type) {
    case ItemType::heading:
        return Font::semibold;
    case ItemType::code:
    case ItemType::math:
        return Font::monospaced;
    default:
        break;
    }
    return Font::regular;
}

QList<ThumbnailLayout::Line> ThumbnailLayout::lines(const QList<ProcessedItem> &items, qreal width, qreal height,
                                                    bool isDark, const LineHeights &heights)
{
    QList<Line> result;
    const qreal bottom = height - inset;
    qreal top = inset;
    for (const ProcessedItem &item : items) {
        if (result.size() == maximumLines)
            break;
        // Skipped items take no room and do not count towards maximumLines.
        if (item.isBlockDelimiter || item.type == ItemType::comment)
            continue;
        const Font lineFont = font(item.type);
        const qreal lineHeight = heights.of(lineFont) + lineGap;
        // Ends the list instead of trying a later, lower line, so no item is passed over for want
        // of room. With height 100 and natural heights of 10, each line takes 11.5 and seven fit
        // above 94.
        if (top + lineHeight > bottom)
            break;
        // An empty item still takes up a row, with a single space as its text.
        const QString text = item.content.isEmpty()
            ? QStringLiteral(" ")
            : Graphemes::left(item.content, maximumCharacters).toString();
        // The rectangle includes lineGap, so the next one starts exactly where this one ends.
        result.push_back({item.type, text, color(item.type, isDark), lineFont,
                          QRectF(inset, top, width - 2 * inset, lineHeight)});
        top += lineHeight;
    }
    return result;
}

} // namespace tessaly
