#include "PreviewTaskView.h"

#include "documents/PreviewSymbol.h"
#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QHBoxLayout>

namespace tessaly {

PreviewTaskView::PreviewTaskView(const PreviewRow &row, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    layout->addWidget(new PreviewSymbol(row.symbolName, row.accentColor,
                                        TextStyles::size(TextStyles::TextStyle::body)),
                      0, Qt::AlignTop);
    QFont font = TextStyles::font(15);
    font.setStrikeOut(row.isCompleted);
    layout->addWidget(new PreviewText(row.content, font, row.textColor), 1, Qt::AlignTop);
}

} // namespace tessaly

#include "moc_PreviewTaskView.cpp"
