#include "CheatSheetLabel.h"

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

void CheatSheetLabel::setRecolouredText(const QString &text)
{
    const bool kept = m_text == this->text();
    setText(text);
    if (kept)
        m_text = text;
}

} // namespace tessaly

#include "moc_CheatSheetLabel.cpp"
