/*
 * Lays out a list row as a marker beside text that takes the remaining width. The public
 * constructor delegates with the body font, while derived rows pass a marker font of their own.
 */
#include "PreviewBulletView.h"

#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QHBoxLayout>

namespace tessaly {

PreviewBulletView::PreviewBulletView(const PreviewRow &row, QWidget *parent)
    : PreviewBulletView(row, TextStyles::font(TextStyles::TextStyle::body), parent)
{
}

PreviewBulletView::PreviewBulletView(const PreviewRow &row, const QFont &markerFont, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // Level 0 starts at the left edge; level 2 is inset by 32.
    layout->setContentsMargins(row.indentLevel * 16, 1, 0, 1);
    layout->setSpacing(6);
    auto *marker = new PreviewText(row.glyph, markerFont, row.accentColor);
    // Without wrapping and with a fixed width, the marker keeps its natural size.
    marker->setWordWrap(false);
    marker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(marker, 0, Qt::AlignTop);
    layout->addWidget(new PreviewText(row.content, TextStyles::font(15), row.textColor), 1,
                      Qt::AlignTop);
}

} // namespace tessaly

#include "moc_PreviewBulletView.cpp"
