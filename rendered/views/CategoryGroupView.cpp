#include "CategoryGroupView.h"

#include "BlockChunkView.h"
#include "CalloutBlockView.h"
#include "ItemViewDispatch.h"

#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "items/widgets/PlainTextItemView.h"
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
    m_chunks->update(ids, [this, &numbers](int index, QWidget *existing) {
        return chunkWidget(m_group.chunks.at(index), numbers.at(index), existing);
    });
}

QWidget *CategoryGroupView::chunkWidget(const Chunk &chunk, qint64 number, QWidget *existing)
{
    // In a run group every callout shows its type header; in a summary
    // group only one that belongs to a named block.
    const auto showsHeader = [this](const NoteItem &item) { return !m_group.isSummary || item.blockName; };

    switch (chunk.kind) {
    case Chunk::Kind::loose: {
        if (chunk.items.isEmpty())
            return nullptr;
        const NoteItem &item = chunk.items.first();
        return ItemViewDispatch::makeOrUpdate(existing, item, number, showsHeader(item), m_context, m_stack);
    }
    case Chunk::Kind::calloutBlock: {
        const std::optional<CalloutDefinition> definition =
            chunk.items.isEmpty() ? std::nullopt
                                  : ItemViewDispatch::calloutDefinition(chunk.items.first(), m_context.calloutStore());
        if (!definition)
            return nullptr;
        auto *card = qobject_cast<CalloutBlockView *>(existing);
        if (!card)
            card = new CalloutBlockView(m_context, m_stack);
        card->setBlock(chunk, *definition);
        return card;
    }
    case Chunk::Kind::namedBlock: {
        auto *block = qobject_cast<BlockChunkView *>(existing);
        if (!block)
            block = new BlockChunkView(m_context, m_stack);
        const QList<qint64> blockNumbers = ExportItemText::displayNumbers(chunk.items);
        block->setChunk(chunk, [this, &chunk, &blockNumbers, &showsHeader](const NoteItem &item, int,
                                                                         QWidget *row, QWidget *parent) {
            // The number of the first block item with the same id (two
            // missing ids are the same); the first item's when none is.
            qint64 itemNumber = blockNumbers.value(0);
            for (qsizetype i = 0; i < chunk.items.size(); ++i) {
                if (chunk.items.at(i).id == item.id) {
                    itemNumber = blockNumbers.at(i);
                    break;
                }
            }
            return ItemViewDispatch::makeOrUpdate(row, item, itemNumber, showsHeader(item), m_context, parent);
        });
        return block;
    }
    case Chunk::Kind::codeBlock:
    case Chunk::Kind::tableBlock:
    case Chunk::Kind::mathBlock:
    case Chunk::Kind::stockBlock: {
        auto *block = qobject_cast<BlockChunkView *>(existing);
        if (!block)
            block = new BlockChunkView(m_context, m_stack);
        block->setChunk(chunk, [this](const NoteItem &item, int, QWidget *row, QWidget *parent) -> QWidget * {
            auto *plain = qobject_cast<PlainTextItemView *>(row);
            if (!plain)
                plain = new PlainTextItemView(m_context, parent);
            plain->setItem(item);
            return plain;
        });
        return block;
    }
    }
    return nullptr;
}

QWidget *CategoryGroupView::chunkView(const QString &chunkId) const
{
    return m_chunks->find(chunkId);
}

QWidget *CategoryGroupView::viewForLine(qint64 line) const
{
    for (const Chunk &chunk : m_group.chunks) {
        if (chunk.firstLine() == line) {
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
