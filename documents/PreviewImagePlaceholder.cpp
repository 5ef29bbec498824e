/*
 * Stands in for an image with a symbol and a line of text side by side; no picture is loaded here.
 * The symbol keeps its own width, the text takes the rest, and both are centred vertically against
 * each other.
 */
#include "PreviewImagePlaceholder.h"

#include "documents/PreviewSymbol.h"
#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QHBoxLayout>

namespace tessaly {

PreviewImagePlaceholder::PreviewImagePlaceholder(const PreviewRow &row, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    layout->addWidget(new PreviewSymbol(row.symbolName, row.accentColor,
                                        TextStyles::size(TextStyles::TextStyle::callout)),
                      0, Qt::AlignVCenter);
    layout->addWidget(new PreviewText(row.content, TextStyles::font(13, QFont::Medium), row.textColor),
                      1, Qt::AlignVCenter);
}

} // namespace tessaly

#include "moc_PreviewImagePlaceholder.cpp"
