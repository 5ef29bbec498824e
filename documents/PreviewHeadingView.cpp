/*
 * Stacks the heading text over a one-pixel rule, 4 apart. The text and the rule take separate
 * colours from the row, and the outer margins are 0, so space around the heading is left to the
 * containing layout.
 */
#include "PreviewHeadingView.h"

#include "documents/PreviewDivider.h"
#include "documents/PreviewText.h"
#include "themes/TextStyles.h"

#include <QVBoxLayout>

namespace tessaly {

PreviewHeadingView::PreviewHeadingView(const PreviewRow &row, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new PreviewText(
        row.content, TextStyles::font(TextStyles::TextStyle::title2, QFont::DemiBold), row.textColor));
    layout->addWidget(new PreviewDivider(row.accentColor));
}

} // namespace tessaly

#include "moc_PreviewHeadingView.cpp"
