#pragma once

#include "rendered/Chunk.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tessaly {

class ItemViewContext;
class KeyedViewList;

// A block of a group drawn as its name, when it has one, over one view per
// item, each kept by its line number: the stock blocks, until they get a
// card of their own at the group's one dispatch point.
class BlockChunkView : public QWidget {
    Q_OBJECT
public:
    // The view of one of the block's items: the item, its index in the
    // block, and the previous view of that line to update or replace.
    using RowMaker = std::function<QWidget *(const NoteItem &item, int index, QWidget *existing, QWidget *parent)>;

    BlockChunkView(ItemViewContext &context, QWidget *parent = nullptr);
    ~BlockChunkView() override;

    void setChunk(const Chunk &chunk, const RowMaker &makeRow);
    const Chunk &chunk() const { return m_chunk; }
    KeyedViewList &rows() const { return *m_rows; }
    // Null when the block has no name.
    QLabel *title() const;

private:
    void applyTheme();

    ItemViewContext &m_context;
    Chunk m_chunk;
    QLabel *m_title;
    std::unique_ptr<KeyedViewList> m_rows;
};

} // namespace tessaly
