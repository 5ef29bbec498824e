/*
 * Puts a line item's text on a coloured card, under an optional header. setItem() stores what to
 * show and calls refresh() only on a change; refresh() then derives the colour, header and text
 * style from the stored item, the definition and the context's theme.
 */
#include "CalloutItemView.h"

#include "CalloutCard.h"
#include "CalloutHeader.h"
#include "ItemViewContext.h"
#include "LinkifiedTextView.h"

#include "documents/PreviewStyle.h"

#include <QVBoxLayout>

namespace tessaly {

CalloutItemView::CalloutItemView(ItemViewContext &context, QWidget *parent)
    : LineItemView(context, parent)
    , m_card(new CalloutCard(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    // The header with its 4 pixels below it.
    m_headerBox = new QWidget(m_card);
    auto *headerLayout = new QVBoxLayout(m_headerBox);
    headerLayout->setContentsMargins(0, 0, 0, 4);
    m_header = new CalloutHeader(m_headerBox);
    headerLayout->addWidget(m_header);
    m_headerBox->hide();
    m_card->content()->addWidget(m_headerBox);
    // The text view is a member of the base class; it moves into the card so that it lies over the
    // card's background, below the header box.
    m_text->setParent(m_card);
    m_card->content()->addWidget(m_text);
}

CalloutHeader *CalloutItemView::header() const
{
    return m_showTypeHeader ? m_header : nullptr;
}

void CalloutItemView::setItem(const NoteItem &item, const CalloutDefinition &definition, bool showTypeHeader)
{
    // Compared before the members are overwritten below.
    const bool styleChanged = !(definition == m_definition) || showTypeHeader != m_showTypeHeader;
    m_definition = definition;
    m_showTypeHeader = showTypeHeader;
    // takeItem() stands first so that it runs even when the style alone changed; the other way
    // round, || would skip it.
    if (takeItem(item) || styleChanged)
        refresh();
}

void CalloutItemView::refresh()
{
    const Theme &theme = m_context.theme();
    const QColor accent = PreviewStyle::calloutBase(m_definition.paletteColorId(), theme.isDark());
    m_card->setAccent(accent, theme.isDark());
    m_headerBox->setVisible(m_showTypeHeader);
    // A hidden header keeps its last text, which is why header() returns null then.
    if (m_showTypeHeader)
        m_header->set(m_definition.icon(), m_item.blockName.value_or(m_definition.name()), accent, fontSize());

    LinkifiedTextView::Source source = LinkifiedTextView::Source::forItem(m_item, m_item.type);
    source.fontWeight = m_definition.isMediumWeight() ? QStringLiteral("medium") : QStringLiteral("regular");
    source.isItalic = m_definition.isItalic();
    m_text->setSource(source);
    setAccessibleName(m_definition.name() + QStringLiteral(": ") + m_item.content);
}

} // namespace tessaly

#include "moc_CalloutItemView.cpp"
