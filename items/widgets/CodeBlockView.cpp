/*
 * Joins code items into one text and shows it on a card, which sits either directly in the layout
 * or inside a copy frame. setBlock() stores the block, rebuilds the card when the wrapping
 * changes, then hands it the text.
 */
#include "CodeBlockView.h"

#include "CodeBlockCard.h"
#include "CopyableFrame.h"
#include "ItemViewContext.h"

#include "rendered/CopyBuilder.h"

#include <QVBoxLayout>

namespace tessaly {

CodeBlockView::CodeBlockView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new QVBoxLayout(this))
    , m_card(new CodeBlockCard(context, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_card);
}

QString CodeBlockView::codeText(const QList<NoteItem> &items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (const NoteItem &item : items)
        lines.append(item.content);
    // Items "a", "" and "b" give "a", an empty line and "b"; no items give an empty text.
    return lines.join(QLatin1Char('\n'));
}

QString CodeBlockView::copyText() const
{
    return CopyBuilder::codeBlockCopyText(m_items, m_language, m_name, false, m_context.findDirectives(),
                                          m_context.copyFormat());
}

void CodeBlockView::setBlock(const QList<NoteItem> &items, const std::optional<QString> &language,
                             const std::optional<QString> &name, bool wrapInCopyable)
{
    m_items = items;
    m_language = language;
    m_name = name;
    // Pointers from card() and frame() do not outlive a change of wrapping.
    if (wrapInCopyable != (m_frame != nullptr)) {
        // A new card in its new place: the frame owns the card it wraps.
        if (m_frame) {
            delete m_frame;
            m_frame = nullptr;
        } else {
            delete m_card;
        }
        m_card = new CodeBlockCard(m_context);
        if (wrapInCopyable) {
            // The callback reads the members when called, so later blocks need no new frame.
            m_frame = new CopyableFrame(m_context, [this] { return copyText(); }, this);
            m_frame->setContent(m_card);
            m_layout->addWidget(m_frame);
        } else {
            m_card->setParent(this);
            m_layout->addWidget(m_card);
        }
    }
    // Runs after the swap, since a new card starts without code.
    m_card->setCode(codeText(items), language, name);
}

} // namespace tessaly

#include "moc_CodeBlockView.cpp"
