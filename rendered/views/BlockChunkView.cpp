/*
 * Shows a chunk of a block as a column of row widgets under an optional title. setChunk() updates
 * the title and passes the line numbers as keys to a KeyedViewList, whose callback has the
 * caller's row maker build or reuse each row. Changes of theme or font size restyle the title
 * only.
 */
#include "BlockChunkView.h"

#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

BlockChunkView::BlockChunkView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_title(new QLabel(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    m_title->setTextFormat(Qt::PlainText);
    // Clicks on the title go to the widget beneath it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->hide();
    outer->addWidget(m_title);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    outer->addLayout(rows);
    m_rows = std::make_unique<KeyedViewList>(rows);
    connect(&m_context, &ItemViewContext::themeChanged, this, &BlockChunkView::applyTheme);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &BlockChunkView::applyTheme);
    applyTheme();
}

BlockChunkView::~BlockChunkView() = default;

QLabel *BlockChunkView::title() const
{
    // The label exists all the time; callers get it only while the chunk has a name.
    return m_chunk.name ? m_title : nullptr;
}

void BlockChunkView::setChunk(const Chunk &chunk, const RowMaker &makeRow)
{
    m_chunk = chunk;
    // Only what changed is set again: a label set anew asks the layouts
    // above to lay out again.
    if (m_title->isVisibleTo(this) != chunk.name.has_value())
        m_title->setVisible(chunk.name.has_value());
    if (m_title->text() != chunk.name.value_or(QString()))
        m_title->setText(chunk.name.value_or(QString()));
    QStringList keys;
    keys.reserve(chunk.items.size());
    // The key is the line number, not the index, so a row is identified by its line even when its
    // place in the chunk changes.
    for (const NoteItem &item : chunk.items)
        keys.append(QString::number(item.lineNumber));
    // The callback holds `chunk` and `makeRow` by reference, so it must not be kept beyond this
    // call.
    m_rows->update(keys, [this, &chunk, &makeRow](int index, QWidget *existing) {
        return makeRow(chunk.items.at(index), index, existing, this);
    });
}

void BlockChunkView::applyTheme()
{
    m_title->setFont(TextStyles::font(m_context.renderSettings().renderedFontSize() * 0.87, QFont::DemiBold));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, m_context.theme().color(Theme::secondary));
    m_title->setPalette(palette);
}

} // namespace tessaly
