/*
 * Turns one chunk into the widget that draws it, keeping the widget passed in when its class fits.
 * The block kinds share one path: cast the existing widget, make a new one under the parent when
 * the cast gives null (as it does for a null widget), then fill it through setBlock, so new and
 * reused widgets take their content from the same call. Loose items and the rows inside a named
 * block go on to ItemViewDispatch, which chooses per item. Nothing here deletes the existing
 * widget: when the result is another pointer or null, the old one is still the caller's.
 */
#include "ChunkViewDispatch.h"

#include "CalloutBlockView.h"
#include "ItemViewDispatch.h"

#include "items/widgets/CodeBlockView.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/MathBlockView.h"
#include "items/widgets/NamedBlockView.h"
#include "items/widgets/StockBlockView.h"
#include "items/widgets/TableBlockView.h"
#include "rendered/ExportItemText.h"

namespace tessaly {

QWidget *ChunkViewDispatch::makeOrUpdate(QWidget *existing, const Chunk &chunk, qint64 number, bool isSummary,
                                         ItemViewContext &context, QWidget *parent)
{
    // In a run group every callout shows its type header; in a summary
    // group only one that belongs to a named block.
    const auto showsHeader = [isSummary](const NoteItem &item) { return !isSummary || item.blockName; };

    switch (chunk.kind) {
    case Chunk::Kind::loose: {
        if (chunk.items.isEmpty())
            return nullptr;
        // Only the first item of a loose chunk is drawn; further ones would be ignored.
        const NoteItem &item = chunk.items.first();
        return ItemViewDispatch::makeOrUpdate(existing, item, number, showsHeader(item), context, parent);
    }
    case Chunk::Kind::calloutBlock: {
        const std::optional<CalloutDefinition> definition =
            chunk.items.isEmpty() ? std::nullopt
                                  : ItemViewDispatch::calloutDefinition(chunk.items.first(), context.calloutStore());
        // Checked before the cast, so a card that was showing a definition is not touched when the
        // chunk no longer has one.
        if (!definition)
            return nullptr;
        auto *card = qobject_cast<CalloutBlockView *>(existing);
        if (!card)
            card = new CalloutBlockView(context, parent);
        card->setBlock(chunk, *definition);
        return card;
    }
    case Chunk::Kind::namedBlock: {
        auto *block = qobject_cast<NamedBlockView *>(existing);
        if (!block)
            block = new NamedBlockView(context, parent);
        const QList<qint64> blockNumbers = ExportItemText::displayNumbers(chunk.items.toList());
        // The row maker borrows the chunk, the numbers and the header rule by reference, two of
        // them locals of this call, so it must not be run after this function returns.
        block->setBlock(chunk.name().value_or(QString()), chunk.items.toList(),
                        [&context, &chunk, &blockNumbers, &showsHeader](const NoteItem &item, QWidget *row,
                                                                         QWidget *rowParent) {
            // The number of the first block item with the same id (two
            // missing ids are the same); the first item's when none is.
            qint64 itemNumber = blockNumbers.value(0);
            // With ids a, b, b and numbers 1, 2, 3, the row of the third item gets 2, because the
            // search stops at the first b.
            for (qsizetype i = 0; i < chunk.items.size(); ++i) {
                if (chunk.items.at(i).id == item.id) {
                    itemNumber = blockNumbers.at(i);
                    break;
                }
            }
            return ItemViewDispatch::makeOrUpdate(row, item, itemNumber, showsHeader(item), context, rowParent);
        });
        return block;
    }
    case Chunk::Kind::codeBlock: {
        auto *code = qobject_cast<CodeBlockView *>(existing);
        if (!code)
            code = new CodeBlockView(context, parent);
        code->setBlock(chunk.items.toList(), chunk.language(), chunk.name(), false);
        return code;
    }
    case Chunk::Kind::tableBlock: {
        auto *table = qobject_cast<TableBlockView *>(existing);
        if (!table)
            table = new TableBlockView(context, parent);
        table->setBlock(chunk.items.toList(), chunk.columns(), chunk.name());
        return table;
    }
    case Chunk::Kind::mathBlock: {
        auto *math = qobject_cast<MathBlockView *>(existing);
        if (!math)
            math = new MathBlockView(context, parent);
        math->setBlock(chunk.items.toList(), chunk.name());
        return math;
    }
    case Chunk::Kind::stockBlock: {
        auto *card = qobject_cast<StockBlockView *>(existing);
        if (!card)
            card = new StockBlockView(context, parent);
        card->setBlock(chunk.items.toList(), chunk.name());
        return card;
    }
    }
    // Every case above returns, so this is reached only by a kind the switch does not name.
    return nullptr;
}

} // namespace tessaly
