/*
 * Stacks a header line, symbol then name, over the row's text on the tinted background painted by
 * the base class. The callout definition supplies symbol, name and font style, while the row
 * supplies the colours.
 */
#include "PreviewCalloutView.h"

#include "documents/PreviewSymbol.h"
#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessaly {

PreviewCalloutView::PreviewCalloutView(const PreviewRow &row, QWidget *parent)
    : PreviewCard(row.backgroundColor, parent)
{
    // A row without a callout still gets a full header, taken from the placeholder definition.
    const CalloutDefinition definition = row.callout.value_or(CalloutDefinition::placeholder());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(2);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(new PreviewSymbol(definition.icon(), row.accentColor,
                                        TextStyles::size(TextStyles::TextStyle::caption)),
                      0, Qt::AlignVCenter);
    auto *name = new PreviewText(definition.name(),
                                 TextStyles::font(TextStyles::TextStyle::subheadline, QFont::Medium),
                                 row.accentColor);
    header->addWidget(name, 1, Qt::AlignVCenter);
    // Joining the outer layout is what gives the header's widgets this card as their parent.
    layout->addLayout(header);

    // Weight and slant apply to the text only; the header has its own font.
    QFont font = TextStyles::font(15, definition.isMediumWeight() ? QFont::Medium : QFont::Normal);
    font.setItalic(definition.isItalic());
    layout->addWidget(new PreviewText(row.content, font, row.textColor));
}

} // namespace tessaly

#include "moc_PreviewCalloutView.cpp"
