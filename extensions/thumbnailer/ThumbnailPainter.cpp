#include "ThumbnailPainter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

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
        const QString shown = QFontMetricsF(lineFont, &image).elidedText(line.text, Qt::ElideRight, line.rect.width());
        painter.drawText(line.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    return image;
}

} // namespace tessaly
