/*
 * Builds a task row once, in the constructor: a symbol column on the left, the wrapping text on
 * the right.
 */
#include "PreviewTaskView.h"

#include "chrome/LineBands.h"
#include "documents/PreviewSymbol.h"
#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessaly {

PreviewTaskView::PreviewTaskView(const PreviewRow &row, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    QFont font = TextStyles::font(15);
    font.setStrikeOut(row.isCompleted);
    // Created without a parent: the symbol becomes this row's child once its column joins the
    // row's layout.
    auto *symbol = new PreviewSymbol(row.symbolName, row.accentColor, TextStyles::size(TextStyles::TextStyle::body));
    // Level with the text's first line, which keeps room above it for marks.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, LineBands::markRoom(font), 0, 0);
    column->addWidget(symbol);
    // Takes up the spare height, so the symbol stays at the top when the text wraps.
    column->addStretch(1);
    layout->addLayout(column);
    layout->addWidget(new PreviewText(row.content, font, row.textColor), 1, Qt::AlignTop);
}

} // namespace tessaly

#include "moc_PreviewTaskView.cpp"
