#include "WrappedLines.h"

#include "TessalyCore/LongClusters.h"
#include "TessalyCore/LongWords.h"
#include "TessalyCore/StackedMarks.h"
#include "TessalyCore/ZeroWidthMarks.h"
#include "themes/FontCoverage.h"
#include "themes/ItemCuts.h"
#include "themes/ShapedItems.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {

// The parts of the stretches of missing glyphs outside every format that
// draws in another family than the layout's font (a code span's), which
// keep their search. Emoji are drawn in colour in every family.
QList<QTextLayout::FormatRange> inLayoutFamily(const QList<QTextLayout::FormatRange> &stretches,
                                               const QList<QTextLayout::FormatRange> &formats, const QFont &font)
{
    if (stretches.isEmpty())
        return stretches;
    const QString family = QFontInfo(font).family();
    QList<std::pair<int, int>> others; // [start, end)
    for (const QTextLayout::FormatRange &range : formats) {
        if (range.length > 0 && range.format.hasProperty(QTextFormat::FontFamilies)
            && QFontInfo(range.format.font().resolve(font)).family() != family)
            others.push_back({range.start, range.start + range.length});
    }
    if (others.isEmpty())
        return stretches;
    std::sort(others.begin(), others.end());
    QList<QTextLayout::FormatRange> kept;
    const QStringList colour{FontCoverage::colourEmojiFamily()};
    for (const QTextLayout::FormatRange &stretch : stretches) {
        if (stretch.format.fontFamilies().toStringList() == colour) {
            kept.append(stretch);
            continue;
        }
        int from = stretch.start;
        const int to = stretch.start + stretch.length;
        for (const auto &[start, end] : std::as_const(others)) {
            if (end <= from || start >= to)
                continue;
            if (start > from)
                kept.append({from, start - from, stretch.format});
            from = std::max(from, end);
        }
        if (to > from)
            kept.append({from, to - from, stretch.format});
    }
    return kept;
}

// Whether a stretch of text holds a letter whose marks may reach over its
// line's box: a combining mark, or a Latin, Greek or Cyrillic letter
// composed with marks (capitals with accents, Vietnamese letters with two).
// Text without one is passed over at the cost of a scan.
bool mayStackAbove(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xC0 && u < 0x500) || (u >= 0x1E00 && u < 0x1F00);
    });
}

// For each pixel column of the layout from `left`, the row of the line's
// topmost ink over `to` (from `from` down), or of its lowest ink under
// `from` (down to `to`), in the layout's coordinates: the line is drawn
// there, as the marks a font places and the layout draws do not show in
// the glyphs' positions. NaN where the column has none.
std::vector<qreal> inkRows(const QTextLine &line, qreal left, int width, qreal from, qreal to, bool topmost)
{
    std::vector<qreal> rows(std::size_t(std::max(width, 0)), std::numeric_limits<qreal>::quiet_NaN());
    const int height = int(std::ceil(to - from));
    if (width <= 0 || height <= 0)
        return rows;
    QImage image(width, height, QImage::Format_Alpha8);
    if (image.isNull())
        return rows;
    image.fill(0);
    {
        QPainter painter(&image);
        // At its own place in the layout, whatever the layout's position.
        painter.translate(-left, -std::floor(from));
        line.draw(&painter, QPointF());
    }
    for (int y = 0; y < height; ++y) {
        const uchar *row = image.constScanLine(topmost ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0 && std::isnan(rows[std::size_t(x)]))
                rows[std::size_t(x)] = std::floor(from) + (topmost ? y : height - 1 - y);
        }
    }
    return rows;
}

// How far `line` must move down so that the marks its letters stack over
// its box keep a pixel from the ink the line above has under its baseline
// (its descenders), smoothed edges included: 0 where they do not meet.
qreal roomForMarks(const QTextLine &above, const QTextLine &line)
{
    const QRectF aboveText = above.naturalTextRect();
    const QRectF lineText = line.naturalTextRect();
    const qreal left = std::floor(std::min(aboveText.left(), lineText.left())) - 1;
    const int width = int(std::ceil(std::max(aboveText.right(), lineText.right()) - left)) + 2;
    const qreal reach = line.height() / 2;
    const std::vector<qreal> marks = inkRows(line, left, width, line.y() - reach, line.y(), true);
    if (std::all_of(marks.begin(), marks.end(), [](qreal row) { return std::isnan(row); }))
        return 0;
    const qreal baseline = above.y() + above.ascent();
    const std::vector<qreal> descenders = inkRows(above, left, width, baseline, line.y() + 1, false);
    qreal needed = 0;
    for (int x = 0; x < width; ++x) {
        const qreal mark = marks[std::size_t(x)];
        if (std::isnan(mark))
            continue;
        for (int near = std::max(0, x - 1); near <= std::min(width - 1, x + 1); ++near) {
            const qreal descender = descenders[std::size_t(near)];
            if (!std::isnan(descender))
                needed = std::max(needed, descender + 2 - mark);
        }
    }
    return needed;
}

} // namespace

int WrappedLines::layOut(QTextLayout &layout, double width, ShapedItems *shaped)
{
    const qreal lineWidth = std::max<qreal>(1.0, width);
    // Wrapping at word boundaries lays out a word too long in a time that
    // grows with the square of its length (see LongWords): a line starting
    // inside one breaks anywhere, unless it reaches past the word's end,
    // whose words then break at their spaces, as every other line's do.
    const QTextOption option = layout.textOption();
    const QList<std::pair<qsizetype, qsizetype>> tooLong =
        option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere ? LongWords::tooLong(layout.text())
                                                                       : QList<std::pair<qsizetype, qsizetype>>();
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    qsizetype stretch = 0;
    // A run of marks longer than a letter may carry (in a text from before
    // the limit), marks on characters that take no room and characters
    // longer than any that writing makes are shaped in pieces
    // (StackedMarks, ZeroWidthMarks, LongClusters).
    // Emoji are drawn whole from the colour emoji font, characters no
    // installed font draws are shaped without a search of every font for
    // them (FontCoverage): in texts of any length.
    const QList<StackedMarks::Cut> cuts = layout.text().size() > StackedMarks::most
        ? StackedMarks::cuts(layout.text()) + ZeroWidthMarks::cuts(layout.text()) + LongClusters::cuts(layout.text())
        : QList<StackedMarks::Cut>();
    const QList<QTextLayout::FormatRange> drawn =
        inLayoutFamily(FontCoverage::ranges(layout.text(), layout.font()), layout.formats(), layout.font());
    if (!cuts.isEmpty() || !drawn.isEmpty()) {
        QList<QTextLayout::FormatRange> formats = layout.formats();
        for (const StackedMarks::Cut &cut : cuts)
            formats.append({int(cut.position), int(cut.length), QTextCharFormat()});
        layout.setFormats(formats + drawn);
    }
    layout.beginLayout();
    ItemCuts::keepCharactersWhole(layout);
    if (shaped)
        shaped->reuse(layout);
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const qsizetype start = line.textStart();
        while (stretch < tooLong.size() && tooLong.at(stretch).second <= start)
            ++stretch;
        const bool inTooLong = stretch < tooLong.size() && tooLong.at(stretch).first <= start;
        if (inTooLong) {
            layout.setTextOption(anywhere);
            line.setLineWidth(lineWidth);
            layout.setTextOption(option);
        }
        if (!inTooLong || start + line.textLength() > tooLong.at(stretch).second)
            line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    if (shaped)
        shaped->keep(layout);
    layout.endLayout();
    // A line whose letters stack marks over its box, below a line whose
    // descenders reach down to them (a tilde under the "g" above), moves
    // down until they keep a pixel apart, as the first line keeps its room
    // above.
    // Each line read so is drawn twice more, some 20 microseconds: five
    // times the layout of a line of Vietnamese with capitals on each. A
    // text longer than a long paragraph (a line of a mebibyte laid out at
    // each key) keeps its lines where they are.
    constexpr qsizetype longestSpaced = 16 * 1024;
    qreal lower = 0;
    const QString text = layout.text();
    for (int i = 1; i < layout.lineCount() && text.size() <= longestSpaced; ++i) {
        QTextLine line = layout.lineAt(i);
        if (lower > 0)
            line.setPosition(line.position() + QPointF(0, lower));
        if (!mayStackAbove(QStringView(text).sliced(line.textStart(), line.textLength())))
            continue;
        if (const qreal room = std::ceil(roomForMarks(layout.lineAt(i - 1), line)); room > 0) {
            line.setPosition(line.position() + QPointF(0, room));
            lower += room;
        }
    }
    return int(std::ceil(y + lower));
}

} // namespace tessaly
