/*
 * Draws one math item as styled text on an outlined card. setItem hands the item's text to the
 * model, whose evaluated signal leads to redraw, and redraw formats the result and passes it to
 * the child text view. Quote, clock and typography changes go through the model, while theme and
 * font size changes redraw the result it already holds.
 */
#include "MathItemView.h"

#include "ItemAccessibility.h"
#include "ItemViewContext.h"
#include "LinkifiedTextView.h"
#include "MathText.h"
#include "OutlineCard.h"

#include "rendered/RenderSettings.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessaly {

// Each callable captures the context by reference, so the context must outlive any model built
// from these sources.
MathViewModel::Sources MathItemView::sources(ItemViewContext &context)
{
    return {[&context] { return context.quotes(); },
            [&context](const QString &ticker) { return context.unchangedCount(ticker); },
            [&context](const QSet<QString> &tickers) { context.requestQuotes(tickers); },
            [&context] { return context.clock().now(); }};
}

MathItemView::MathItemView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_model(MathViewModel::Mode::item, sources(context))
    , m_text(new LinkifiedTextView(context, this))
{
    ItemAccessibility::combineChildren(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OutlineCard::padding());
    layout->addWidget(m_text);
    connect(&m_model, &MathViewModel::evaluated, this, &MathItemView::redraw);
    connect(&m_context, &ItemViewContext::quotesChanged, &m_model, &MathViewModel::quotesChanged);
    connect(&m_context, &ItemViewContext::clockMoved, &m_model, &MathViewModel::clockMoved);
    // Goes to the model rather than to redraw; the new number format reaches the text once
    // evaluated is emitted.
    connect(&m_context.renderSettings(), &RenderSettings::smartTypographyChanged, &m_model, &MathViewModel::evaluate);
    connect(&m_context, &ItemViewContext::themeChanged, this, &MathItemView::redraw);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &MathItemView::redraw);
}

void MathItemView::setItem(const NoteItem &item)
{
    // Stored before setLines, because redraw reads m_item.content: a redraw set off from within
    // that call already sees the new text.
    m_item = item;
    m_model.setLines({item.content});
}

void MathItemView::redraw()
{
    // Theme and font size signals can arrive while the model has no result; the dereference below
    // relies on this check.
    if (!m_model.itemResult())
        return;
    const bool smart = m_context.renderSettings().smartTypography();
    const MathPresentation::Line line =
        MathPresentation::item(m_item.content, *m_model.itemResult(), MathText::numberFormat(smart));
    m_text->setAttributedText(
        MathText::attributed(line, m_context.theme(), m_context.renderSettings().renderedFontSize()));
    setAccessibleName(line.accessibleLabel);
    update();
}

QString MathItemView::shownText() const
{
    return m_text->shownText().text;
}

void MathItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Qt paints a parent before its children, so the card lies behind m_text.
    OutlineCard::paint(painter, QRectF(rect()), m_context.theme().color(Theme::math));
}

} // namespace tessaly

#include "moc_MathItemView.cpp"
