#include "DrawnText.h"

#include "LineBands.h"
#include "WrappedLines.h"

#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>

namespace tessaly {

namespace {

// Wider than any line a view draws: one line holds the whole text.
constexpr qreal oneLine = 1e6;

} // namespace

int DrawnText::layOut(QTextLayout &layout, const QString &text, const QFont &font, qreal width, bool wrap,
                      Qt::Alignment alignment)
{
    layout.clearLayout();
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats({});
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    return WrappedLines::layOut(layout, width);
}

qreal DrawnText::width(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout;
    layOut(layout, text, font, oneLine, false);
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

QString DrawnText::elided(const QString &text, const QFont &font, qreal width, Qt::TextElideMode mode)
{
    // A character shows a pixel at the least: a line of `width` pixels
    // never shows more than that many, and of a title or a line of a
    // megabyte only what can show is read and laid out.
    const qsizetype most = qsizetype(std::max<qreal>(width, 0)) + 2;
    // The ends of the first characters, and the starts of the last.
    QList<qsizetype> heads{0};
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && heads.size() <= most + 1;
         at = characters.toNextBoundary())
        heads.append(at);
    const bool all = heads.last() == text.size();
    const qsizetype count = all ? heads.size() - 1 : most + 1; // or more
    if (all && count <= most && DrawnText::width(text, font) <= width)
        return text;
    QList<qsizetype> tails{text.size()};
    if (mode == Qt::ElideMiddle) {
        characters.toEnd();
        for (qsizetype at = characters.toPreviousBoundary(); at >= 0 && tails.size() <= most + 1;
             at = characters.toPreviousBoundary())
            tails.append(at);
    }
    const auto shown = [&](qsizetype kept) {
        const qsizetype head = mode == Qt::ElideMiddle ? (kept + 1) / 2 : kept;
        const QString start = text.left(heads.at(head)).trimmed() + ellipsis;
        return kept > head ? start + text.mid(tails.at(kept - head)).trimmed() : start;
    };
    // The most characters that fit, found by halving: fewer characters
    // never take more pixels.
    qsizetype low = 0; // characters known to fit
    qsizetype high = std::min(count, most); // characters known not to
    while (high - low > 1) {
        const qsizetype middle = (low + high) / 2;
        if (DrawnText::width(shown(middle), font) <= width)
            low = middle;
        else
            high = middle;
    }
    return shown(low);
}

qreal DrawnText::drawLine(QPainter *painter, const QRectF &box, const QString &text, const QFont &font,
                          Qt::Alignment alignment, const QRectF &room, Qt::TextElideMode mode)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout;
    layOut(layout, elided(text, font, box.width(), mode), font, oneLine, false);
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine line = layout.lineAt(0);
    const qreal drawn = line.naturalTextWidth();
    const QFontMetricsF metrics(font);
    const qreal baseline = alignment & Qt::AlignTop
        ? box.top() + metrics.ascent()
        : box.top() + (box.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    qreal x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - drawn;
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - drawn / 2;
    // A right-to-left line starts at the far end of its width.
    layout.setPosition(QPointF(x - line.naturalTextRect().left(), baseline - line.ascent()));
    const QRectF clip = room | box;
    LineBands::draw(painter, layout, {}, clip, baseline - line.ascent() - clip.top(), clip.bottom());
    return drawn;
}

} // namespace tessaly
