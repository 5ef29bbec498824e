#include "PreviewText.h"

namespace tessaly {

PreviewText::PreviewText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tessaly
