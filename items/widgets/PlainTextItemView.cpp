#include "PlainTextItemView.h"

#include "LinkifiedTextView.h"

#include <QHBoxLayout>

namespace tessaly {

PlainTextItemView::PlainTextItemView(ItemViewContext &context, QWidget *parent)
    : LineItemView(context, parent)
{
    makeRow(nullptr, QMargins(0, 3, 0, 3));
    // The text reads for itself.
    setProperty("tessalyCombinesChildren", false);
}

void PlainTextItemView::setItem(const NoteItem &item)
{
    if (takeItem(item))
        refresh();
}

void PlainTextItemView::refresh()
{
    LinkifiedTextView::Source source = LinkifiedTextView::Source::forItem(m_item, ItemType::plainText);
    m_text->setSource(source);
    fitRow();
    // Shown or hidden explicitly, so that an empty item stays out of a
    // layout when its parent is shown.
    if (parentWidget())
        setVisible(isDrawn());
}

} // namespace tessaly

#include "moc_PlainTextItemView.cpp"
