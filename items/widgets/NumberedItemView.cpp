/*
 * Fills a line row with a number glyph and linkified text. setItem() decides whether anything
 * needs redoing, and refresh() then rebuilds the glyph, text, indent and accessible name from
 * m_item and m_number.
 */
#include "NumberedItemView.h"

#include "ItemGlyph.h"
#include "ItemViewContext.h"
#include "LinkifiedTextView.h"
#include "TextMetrics.h"

#include "rendered/RenderSettings.h"

#include <QHBoxLayout>

namespace tessaly {

NumberedItemView::NumberedItemView(ItemViewContext &context, QWidget *parent)
    : LineItemView(context, parent)
    , m_glyph(new ItemGlyph(this))
{
    makeRow(m_glyph, QMargins(0, 2, 0, 2));
}

void NumberedItemView::setItem(const NoteItem &item, qint64 displayNumber)
{
    const bool numberChanged = displayNumber != m_number;
    m_number = displayNumber;
    // takeItem() stands first so that it runs even when the number changed; the other way round,
    // short-circuiting would skip it and refresh() would use the old item.
    if (takeItem(item) || numberChanged)
        refresh();
}

void NumberedItemView::refresh()
{
    const QString number = QString::number(m_number);
    const RenderSettings &settings = m_context.renderSettings();
    m_glyph->setNumberText(number + QLatin1Char('.'),
                           TextMetrics::font(settings.renderedFontSize(), settings.renderedFontFamily()));
    m_glyph->setColor(m_context.theme().color(Theme::tertiary));
    m_glyph->setLineHeight(lineHeight());
    const qint64 level = std::max<qint64>(0, m_item.indentLevel);

    LinkifiedTextView::Source source = LinkifiedTextView::Source::forItem(m_item, ItemType::numbered);
    m_text->setSource(source);
    // The level is capped before it is multiplied, which keeps the product within int: level 3
    // gives 60, and anything from 1000 up gives 20000.
    setPadding(QMargins(int(std::min<qint64>(level, 1000) * indentStep), 2, 0, 2));
    setAccessibleName(number + QStringLiteral(". ") + m_item.content);
}

} // namespace tessaly

#include "moc_NumberedItemView.cpp"
