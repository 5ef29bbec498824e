/*
 * Shows a bullet as a glyph beside its text, choosing shape and indent from the item's level.
 * setItem() hands the item to takeItem() and calls refresh() only when that returns true.
 */
#include "BulletItemView.h"

#include "ItemGlyph.h"
#include "ItemViewContext.h"
#include "LinkifiedTextView.h"

#include <QHBoxLayout>

namespace tessaly {

BulletItemView::BulletItemView(ItemViewContext &context, QWidget *parent)
    : LineItemView(context, parent)
    , m_glyph(new ItemGlyph(this))
{
    makeRow(m_glyph, QMargins(0, 2, 0, 2));
}

void BulletItemView::setItem(const NoteItem &item)
{
    if (takeItem(item))
        refresh();
}

void BulletItemView::refresh()
{
    const qint64 level = std::max<qint64>(0, m_item.indentLevel);
    m_glyph->setShape(level == 0   ? ItemGlyph::Shape::filledCircle
                      : level == 1 ? ItemGlyph::Shape::outlinedCircle
                                   : ItemGlyph::Shape::filledSquare);
    m_glyph->setColor(m_context.theme().color(Theme::tertiary));
    m_glyph->setLineHeight(lineHeight());

    LinkifiedTextView::Source source = LinkifiedTextView::Source::forItem(m_item, ItemType::bullet);
    m_text->setSource(source);
    // The level is capped before the product is narrowed to int: level 2 gives 40, and anything
    // from 1000 up gives 20000.
    setPadding(QMargins(int(std::min<qint64>(level, 1000) * indentStep), 2, 0, 2));
    setAccessibleName(m_item.content);
}

} // namespace tessaly

#include "moc_BulletItemView.cpp"
