#include "ThumbnailPainter.h"

#include "themes/FontCoverage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <limits>

namespace tessaly {

namespace {

// 72 dots per inch: a point is a pixel.
constexpr int dotsPerMeter = 2835;

QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QColor ThumbnailPainter::toQColor(const RgbaColor &color)
{
    QColor result(color.red, color.green, color.blue);
    result.setAlphaF(float(color.alpha));
    return result;
}

QFont ThumbnailPainter::font(ThumbnailLayout::Font kind, qreal cardHeight)
{
    const qreal size = ThumbnailLayout::fontSize(cardHeight);
    QFont font = QFontDatabase::systemFont(kind == ThumbnailLayout::Font::monospaced ? QFontDatabase::FixedFont
                                                                                      : QFontDatabase::GeneralFont);
    font.setPointSizeF(kind == ThumbnailLayout::Font::semibold ? size * ThumbnailLayout::headingScale : size);
    font.setWeight(kind == ThumbnailLayout::Font::semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

ThumbnailLayout::LineHeights ThumbnailPainter::lineHeights(qreal cardHeight)
{
    // Measured on a 72 dpi device, as drawn.
    const QImage device = blankImage(1, 1);
    const auto height = [&](ThumbnailLayout::Font kind) {
        return QFontMetricsF(font(kind, cardHeight), &device).lineSpacing();
    };
    return {height(ThumbnailLayout::Font::regular), height(ThumbnailLayout::Font::semibold),
            height(ThumbnailLayout::Font::monospaced)};
}

QList<ThumbnailLayout::Line> ThumbnailPainter::layout(const QList<ProcessedItem> &items, int width, int height,
                                                      bool isDark)
{
    return ThumbnailLayout::lines(items, width, height, isDark, lineHeights(height));
}

QImage ThumbnailPainter::draw(const QList<ProcessedItem> &items, int width, int height, bool isDark)
{
    QImage image = blankImage(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, width, height), ThumbnailLayout::cornerRadius, ThumbnailLayout::cornerRadius);
    painter.fillPath(card, toQColor(ThumbnailLayout::background(isDark)));

    const QFont fonts[] = {font(ThumbnailLayout::Font::regular, height), font(ThumbnailLayout::Font::semibold, height),
                           font(ThumbnailLayout::Font::monospaced, height)};
    const auto fontOf = [&](ThumbnailLayout::Font kind) -> const QFont & { return fonts[int(kind)]; };
    for (const ThumbnailLayout::Line &line : layout(items, width, height, isDark)) {
        const QFont &lineFont = fontOf(line.font);
        painter.setFont(lineFont);
        painter.setPen(toQColor(line.color));
        // A line wider than the card ends in an ellipsis.
        const QFontMetricsF metrics(lineFont, &image);
        const QString shown = metrics.elidedText(line.text, Qt::ElideRight, line.rect.width());
        // Laid out as the program's views lay a note's text out: emoji whole
        // from the colour emoji font, where the font alone takes black
        // outlines (FontCoverage). Drawn unclipped over the line's top, so
        // that a capital's stacked marks (Ấ, Ẫ) stay whole, and with the
        // font's baseline, however tall an emoji.
        QTextLayout text(shown, lineFont, &image);
        text.setFormats(FontCoverage::ranges(shown, lineFont));
        text.beginLayout();
        QTextLine row = text.createLine();
        row.setLineWidth(std::numeric_limits<float>::max());
        text.endLayout();
        painter.save();
        // An emoji wider than the font's guess is cut at the line's end.
        painter.setClipRect(QRectF(line.rect.left(), 0, line.rect.width(), height));
        text.draw(&painter, QPointF(line.rect.left(), line.rect.top() + metrics.ascent() - row.ascent()));
        painter.restore();
    }
    return image;
}

} // namespace tessaly
