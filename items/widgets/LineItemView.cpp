/*
 * Holds the stored item, its linked text and the row they sit in, while subclasses supply the
 * marks through refresh(). An item comes in through takeItem(), whose result tells the caller
 * whether drawing is needed. makeRow() has to run before setPadding() or fitRow(), since both work
 * on the row it creates.
 */
#include "LineItemView.h"

#include "ItemAccessibility.h"
#include "ItemGlyph.h"
#include "ItemViewContext.h"
#include "LinkifiedTextView.h"
#include "TextMetrics.h"

#include "rendered/RenderSettings.h"

#include <QHBoxLayout>

namespace tessaly {

LineItemView::LineItemView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_text(new LinkifiedTextView(context, this))
{
    ItemAccessibility::combineChildren(this);
    auto redraw = [this] {
        // The signals can arrive before the first item is taken, when there is nothing for
        // refresh() to draw.
        if (m_hasItem)
            refresh();
    };
    connect(&m_context, &ItemViewContext::themeChanged, this, redraw);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, redraw);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontFamilyChanged, this, redraw);
}

QHBoxLayout *LineItemView::makeRow(ItemGlyph *glyph, QMargins padding)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    if (glyph)
        row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
    m_row = row;
    m_glyph = glyph;
    // Comes after m_row and m_glyph are set, because it ends in fitRow(), which uses both.
    setPadding(padding);
    return row;
}

void LineItemView::setPadding(QMargins padding)
{
    m_padding = padding;
    fitRow();
}

void LineItemView::fitRow()
{
    // The text's room for marks lies where the padding above was, so that
    // rows stand as far apart as they did where the room fits in it.
    const int room = m_text->textTop();
    // With a top padding of 6 and a room of 4 the margin is 2, so the line still starts at 6. With
    // a room of 9 the margin stops at 0 and the line starts at 9.
    m_row->setContentsMargins(m_padding.left(), std::max(0, m_padding.top() - room), m_padding.right(),
                              m_padding.bottom());
    if (m_glyph)
        m_glyph->setLineTop(room);
}

bool LineItemView::drawsAlike(const NoteItem &a, const NoteItem &b)
{
    return a.type == b.type && a.content == b.content && a.isCompleted == b.isCompleted &&
           a.lineNumber == b.lineNumber && a.indentLevel == b.indentLevel && a.sectionHeading == b.sectionHeading &&
           a.blockName == b.blockName && a.calloutId == b.calloutId;
}

bool LineItemView::takeItem(const NoteItem &item)
{
    // The item is stored even when it draws the same, so that item() returns the renewed ids.
    if (m_hasItem && drawsAlike(item, m_item)) {
        m_item = item;
        return false;
    }
    m_item = item;
    m_hasItem = true;
    return true;
}

double LineItemView::fontSize() const
{
    return m_context.renderSettings().renderedFontSize();
}

int LineItemView::lineHeight() const
{
    return TextMetrics::lineHeight(fontSize(), m_context.renderSettings().renderedFontFamily());
}

} // namespace tessaly

#include "moc_LineItemView.cpp"
