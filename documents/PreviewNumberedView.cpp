/*
 * Reuses the bullet layout unchanged and only passes it a body-size font, with the last font
 * argument set to true.
 */
#include "PreviewNumberedView.h"

#include "themes/TextStyles.h"

namespace tessaly {

PreviewNumberedView::PreviewNumberedView(const PreviewRow &row, QWidget *parent)
    : PreviewBulletView(row,
                        TextStyles::font(TextStyles::size(TextStyles::TextStyle::body),
                                           QFont::Normal, true),
                        parent)
{
}

} // namespace tessaly

#include "moc_PreviewNumberedView.cpp"
