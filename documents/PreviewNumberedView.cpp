#include "PreviewNumberedView.h"

#include "documents/PreviewStyle.h"

namespace tessaly {

PreviewNumberedView::PreviewNumberedView(const PreviewRow &row, QWidget *parent)
    : PreviewBulletView(row,
                        PreviewStyle::font(PreviewStyle::size(PreviewStyle::TextStyle::body),
                                           QFont::Normal, true),
                        parent)
{
}

} // namespace tessaly
