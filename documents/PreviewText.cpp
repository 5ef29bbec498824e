/*
 * Shows text in one font and colour, and lets layouts squeeze it very narrow while wrapping is on.
 */
#include "PreviewText.h"

namespace tessaly {

PreviewText::PreviewText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : DrawnTextLabel(text, parent)
{
    setWordWrap(true);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QSize PreviewText::minimumSizeHint() const
{
    if (!wordWrap())
        return DrawnTextLabel::minimumSizeHint();
    const int aside = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // Leaves one pixel for text: side margins of 4 each and a margin() of 2 give 8 + 4 + 1 = 13.
    return QSize(aside + 1, QFontMetrics(font()).height());
}

} // namespace tessaly

#include "moc_PreviewText.cpp"
