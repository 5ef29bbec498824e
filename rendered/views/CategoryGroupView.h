#pragma once

#include "items/widgets/CopyableFrame.h"
#include "rendered/CategoryGroup.h"

#include <memory>

namespace tessaly {

class KeyedViewList;

// One category group of a section: its chunks top to bottom, 6 apart, each
// loose item through the view its kind gets and each block as a card, the
// whole group copyable as one text (worked out when the click copies).
//
// Chunks are kept by their identity across updates: a chunk whose identity
// stays keeps its view, updated in place; an item whose line moves gets a
// fresh view. Loose numbered items are counted across the whole group,
// blocks in between ignored; a named block counts its own items afresh.
class CategoryGroupView : public CopyableFrame {
    Q_OBJECT
public:
    CategoryGroupView(ItemViewContext &context, QWidget *parent = nullptr);
    ~CategoryGroupView() override;

    void setGroup(const CategoryGroup &group);
    const CategoryGroup &group() const { return m_group; }

    // The view of a chunk by its identity, or null.
    QWidget *chunkView(const QString &chunkId) const;
    // The view of the chunk whose first line this is, or null.
    QWidget *viewForLine(qint64 line) const;
    // The identities of the chunks drawn, in order.
    QStringList chunkIds() const;

    // The number each chunk is drawn with: a loose chunk's item its number
    // among the group's loose items, every block 0.
    static QList<qint64> chunkNumbers(const QList<Chunk> &chunks);
    // The group's copy text now, in the user's copy format.
    QString copyText() const;

private:
    void redraw();

    ItemViewContext &m_context;
    CategoryGroup m_group;
    QWidget *m_stack;
    std::unique_ptr<KeyedViewList> m_chunks;
};

} // namespace tessaly
