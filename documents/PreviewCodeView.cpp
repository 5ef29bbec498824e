/*
 * Puts the row's text in a monospaced font on a card filled with the code background, inset 8 at
 * the sides and 6 above and below.
 */
#include "PreviewCodeView.h"

#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QVBoxLayout>

namespace tessaly {

PreviewCodeView::PreviewCodeView(const PreviewRow &row, QWidget *parent)
    : PreviewCard(row.codeBlockBg, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(new PreviewText(row.content, TextStyles::font(14, QFont::Normal, true),
                                      row.textColor));
}

} // namespace tessaly

#include "moc_PreviewCodeView.cpp"
