/*
 * Draws one group of chunks as a vertical stack of views, worked out from a stored copy of the
 * group. setGroup stores it, then redraw derives an id and a number for each chunk and hands them
 * to ChunkViewDispatch through the keyed list, which offers the previous view for reuse. A change
 * of the callout definitions redraws from the group already held.
 */
#include "CategoryGroupView.h"

#include "ChunkViewDispatch.h"

#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "rendered/CopyBuilder.h"
#include "rendered/ExportItemText.h"

#include <QVBoxLayout>

namespace tessaly {

CategoryGroupView::CategoryGroupView(ItemViewContext &context, QWidget *parent)
    : CopyableFrame(context, nullptr, parent)
    , m_context(context)
    , m_stack(new QWidget(this))
{
    setCopyText([this] { return copyText(); });
    auto *stack = new QVBoxLayout(m_stack);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_chunks = std::make_unique<KeyedViewList>(stack);
    setContent(m_stack);
    connect(&m_context, &ItemViewContext::calloutDefinitionsChanged, this, &CategoryGroupView::redraw);
}

CategoryGroupView::~CategoryGroupView() = default;

QString CategoryGroupView::copyText() const
{
    return CopyBuilder::groupCopyText(m_group, m_context.findDirectives(), m_context.quotes(),
                                      m_context.copyFormat());
}

QList<qint64> CategoryGroupView::chunkNumbers(const QList<Chunk> &chunks)
{
    QList<NoteItem> loose;
    for (const Chunk &chunk : chunks) {
        if (chunk.kind == Chunk::Kind::loose && !chunk.items.isEmpty())
            loose.append(chunk.items.first());
    }
    const QList<qint64> looseNumbers = ExportItemText::displayNumbers(loose);
    QList<qint64> numbers;
    numbers.reserve(chunks.size());
    qsizetype next = 0;
    for (const Chunk &chunk : chunks) {
        // The same test as in the first loop keeps next in step with looseNumbers. With loose A, a
        // block and loose B, display numbers 1 and 2 come out as 1, 0, 2; a loose chunk without
        // items gets 0 and uses up no number.
        if (chunk.kind == Chunk::Kind::loose && !chunk.items.isEmpty())
            numbers.append(looseNumbers.value(next++));
        else
            numbers.append(0);
    }
    return numbers;
}

void CategoryGroupView::setGroup(const CategoryGroup &group)
{
    m_group = group;
    redraw();
}

void CategoryGroupView::redraw()
{
    const QList<qint64> numbers = chunkNumbers(m_group.chunks);
    QStringList ids;
    ids.reserve(m_group.chunks.size());
    for (const Chunk &chunk : std::as_const(m_group.chunks))
        ids.append(chunk.id());
    // The callback looks up chunk and number by the index of the id, so all three lists must keep
    // the same order and length.
    m_chunks->update(ids, [this, &numbers](int index, QWidget *existing) {
        return ChunkViewDispatch::makeOrUpdate(existing, m_group.chunks.at(index), numbers.at(index),
                                               m_group.isSummary, m_context, m_stack);
    });
}

QWidget *CategoryGroupView::chunkView(const QString &chunkId) const
{
    return m_chunks->find(chunkId);
}

QWidget *CategoryGroupView::viewForLine(qint64 line) const
{
    for (const Chunk &chunk : m_group.chunks) {
        if (chunk.firstLine() == line) {
            // A matching chunk without a view is passed over and the search goes on.
            if (QWidget *view = m_chunks->find(chunk.id()))
                return view;
        }
    }
    return nullptr;
}

QStringList CategoryGroupView::chunkIds() const
{
    return m_chunks->keys();
}

} // namespace tessaly
