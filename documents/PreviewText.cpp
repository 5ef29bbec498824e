#include "PreviewText.h"

namespace tessaly {

PreviewText::PreviewText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : WrappedTextLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

} // namespace tessaly

#include "moc_PreviewText.cpp"
