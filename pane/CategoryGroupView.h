#pragma once

#include "PaneGeometry.h"

#include "items/widgets/CopyableFrame.h"
#include "rendered/CategoryGroup.h"

#include <QHash>

#include <limits>

namespace tessaly {

class ChunkHeights;

// One category group of a section: its chunks top to bottom, 6 apart, each
// loose item through the view its kind gets and each block as a card, the
// whole group copyable as one text (worked out from the group when the
// click copies, whatever views exist).
//
// Chunks are kept by their identity across updates: a chunk whose identity
// stays keeps its view, updated in place; an item whose line moves gets a
// fresh view. Loose numbered items are counted across the whole group,
// blocks in between ignored; a named block counts its own items afresh.
//
// On its own the view makes every chunk's view and stacks them. In the
// rendered pane it is virtualised: the pane says which chunks are near the
// viewport and where every chunk goes, and only those get views; the group
// itself spans all of its chunks, so its copy flash and its clicks cover
// the whole group.
class CategoryGroupView : public CopyableFrame {
    Q_OBJECT
public:
    CategoryGroupView(ItemViewContext &context, QWidget *parent = nullptr);
    ~CategoryGroupView() override;

    // With the rows the pane made of the group, a virtualised view takes
    // the chunks' numbers and identities from there instead of working out
    // every chunk's.
    void setGroup(const CategoryGroup &group, const PaneGeometry::Group *rows = nullptr);
    const CategoryGroup &group() const { return m_group; }
    // A group equal to the one shown, from a later build: taken without
    // drawing anything again, so that the view keeps no older build's
    // items. A local picture that could not be had is looked for again.
    void takeEqualGroup(const CategoryGroup &group);

    // The view of a chunk by its identity, or null (also while it is not
    // near the viewport).
    QWidget *chunkView(const Chunk::Key &chunk) const;
    // The same by the identity's text (Chunk::id()), for tools and tests.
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

    // Virtualised: views are made only through realise().
    void setVirtualised(bool virtualised);
    // The view of the chunk at `index`, made now if it has none; null when
    // the chunk draws nothing.
    QWidget *realise(int index);
    // Deletes the views of the chunks whose boxes do not meet [from, to).
    void release(const PaneGeometry::Group &rows, int from, int to);
    // Puts the chunk views whose boxes meet [from, to] at their boxes and
    // shows them.
    void place(const PaneGeometry::Group &rows, int from = std::numeric_limits<int>::min() / 2,
               int to = std::numeric_limits<int>::max() / 2);
    // The height of a chunk's view at a width, as a vertical box layout
    // would give it.
    static int measure(QWidget *view, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A chunk view asked for another size.
    void chunkGeometryChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw(const PaneGeometry::Group *rows = nullptr);
    QWidget *makeOrUpdate(int index, QWidget *existing);
    // The rows of the group as its own views measure them at a width.
    PaneGeometry::Group measuredRows(int width) const;

    ItemViewContext &m_context;
    CategoryGroup m_group;
    QList<qint64> m_numbers;
    bool m_virtualised = false;
    QHash<Chunk::Key, QWidget *> m_views;
};

} // namespace tessaly
