/*
 * Draws a callout block as a card with a header above a list of text rows. Setting a block copies
 * its name, items and definition first, then restyles the card and header if needed, and last
 * brings the rows in line with the items. Theme and font size changes restyle the card and header
 * from the stored copies, without going through the rows.
 */
#include "CalloutBlockView.h"

#include "documents/PreviewStyle.h"
#include "items/widgets/CalloutHeader.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "items/widgets/LinkifiedTextView.h"
#include "rendered/RenderSettings.h"

#include <QVBoxLayout>

namespace tessaly {

CalloutBlockView::CalloutBlockView(ItemViewContext &context, QWidget *parent)
    : CalloutCard(parent)
    , m_context(context)
    , m_header(new CalloutHeader(this))
{
    auto *headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(0, 0, 0, 4);
    headerBox->addWidget(m_header);
    content()->addLayout(headerBox);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    content()->addLayout(rows);
    m_rows = std::make_unique<KeyedViewList>(rows);
    connect(&m_context, &ItemViewContext::themeChanged, this, &CalloutBlockView::refresh);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &CalloutBlockView::refresh);
}

CalloutBlockView::~CalloutBlockView() = default;

void CalloutBlockView::setBlock(const Chunk &chunk, const CalloutDefinition &definition)
{
    // The first block counts as a style change even if its definition equals the placeholder and
    // it has no name; otherwise the header would stay unset.
    const bool styleChanged = !m_hasBlock || !(definition == m_definition) || chunk.name() != m_name;
    m_hasBlock = true;
    m_name = chunk.name();
    m_items = chunk.items.toList();
    m_definition = definition;
    if (styleChanged)
        refresh();

    QStringList keys;
    for (const NoteItem &item : std::as_const(m_items))
        keys.append(QString::number(item.lineNumber));
    // The callback finds its item by position, so m_items must already hold the new items, in the
    // order of the keys. The cast holds because this callback is what makes the rows in the list.
    m_rows->update(keys, [this](int index, QWidget *existing) -> QWidget * {
        const NoteItem &item = m_items.at(index);
        auto *row = existing ? static_cast<LinkifiedTextView *>(existing) : new LinkifiedTextView(m_context, this);
        LinkifiedTextView::Source source = LinkifiedTextView::Source::forItem(item, item.type);
        source.fontWeight = m_definition.isMediumWeight() ? QStringLiteral("medium") : QStringLiteral("regular");
        source.isItalic = m_definition.isItalic();
        row->setSource(source);
        return row;
    });
}

void CalloutBlockView::refresh()
{
    const Theme &theme = m_context.theme();
    const QColor accent = PreviewStyle::calloutBase(m_definition.paletteColorId(), theme.isDark());
    setAccent(accent, theme.isDark());
    // A block name that is present but empty still replaces the definition's name, since only a
    // missing one falls back.
    m_header->set(m_definition.icon(), m_name.value_or(m_definition.name()), accent,
                  m_context.renderSettings().renderedFontSize());
}

} // namespace tessaly

#include "moc_CalloutBlockView.cpp"
