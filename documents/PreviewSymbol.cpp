/*
 * Renders a named symbol once, at construction, into a label of fixed square size.
 */
#include "PreviewSymbol.h"

#include "documents/PreviewStyle.h"

#include <QPixmap>

namespace tessaly {

PreviewSymbol::PreviewSymbol(const QString &name, const QColor &color, qreal size, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(name);
    const qreal ratio = devicePixelRatioF();
    setPixmap(QPixmap::fromImage(PreviewStyle::symbol(name, color, size, ratio)));
    // Rounded to whole pixels: a size of 16.5 gives a 17 by 17 label.
    setFixedSize(qRound(size), qRound(size));
}

} // namespace tessaly

#include "moc_PreviewSymbol.cpp"
