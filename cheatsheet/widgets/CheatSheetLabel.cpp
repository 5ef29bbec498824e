#include "CheatSheetLabel.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace tessaly {

int CheatSheetLabel::heightForWidth(int width) const
{
    if (text() != m_text || font() != m_font || contentsMargins() != m_margins) {
        m_heights.clear();
        m_text = text();
        m_font = font();
        m_margins = contentsMargins();
    }
    for (const auto &[measuredWidth, height] : m_heights) {
        if (measuredWidth == width)
            return height;
    }
    const int height = WrappedTextLabel::heightForWidth(width);
    // Layouts try a few widths (with and without the scroller, inside each
    // margin); a few answers are enough.
    if (m_heights.size() == kept)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

void CheatSheetLabel::setHintsWholeWidth(bool whole)
{
    m_hintsWholeWidth = whole;
    updateGeometry();
}

QSize CheatSheetLabel::sizeHint() const
{
    if (!m_hintsWholeWidth || textFormat() == Qt::RichText)
        return WrappedTextLabel::sizeHint();
    const QFontMetricsF metrics(font());
    qreal advance = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        advance = std::max(advance, metrics.horizontalAdvance(line));
    const int margins = contentsMargins().left() + contentsMargins().right();
    // The line breaker also counts how far the last glyph reaches past its
    // advance: widen until the text is as short as it gets.
    const int shortest = WrappedTextLabel::heightForWidth(QWIDGETSIZE_MAX / 2);
    int width = int(std::ceil(advance)) + margins;
    for (int extra = 0; extra < 32 && WrappedTextLabel::heightForWidth(width) > shortest; ++extra)
        ++width;
    return {width, heightForWidth(width)};
}

void CheatSheetLabel::setRecolouredText(const QString &text)
{
    const bool kept = m_text == this->text();
    setText(text);
    if (kept)
        m_text = text;
}

} // namespace tessaly

#include "moc_CheatSheetLabel.cpp"
