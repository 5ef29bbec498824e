#pragma once

#include <QList>
#include <QListView>

namespace tessaly {

// The note browser's list: one column of rows of different heights, drawn
// by the item delegate. QListView lays every row out again after any
// change of its rows (an insert, a removal, a move), asking the delegate
// for ten thousand sizes when one note's save moves it to the top. This
// view keeps QListView's interface, accessibility and editors but lays its
// rows out itself: it keeps each row's height and the top of every row,
// measures only the rows a change touched and then adds the heights up
// again from the first of them. A layout change or a reset of the model
// measures everything, as does doItemsLayout().
//
// A row's height must not depend on the view's width (the browser's rows
// don't), so a resize measures nothing. The owner calls remeasure() for a
// row whose height changed for a reason outside the model (the highlight).
//
// Above the first row the content has room of a height the owner sets
// (setHead()); it scrolls with the rows, and the owner may lay widgets of its
// own into it, as children of the viewport placed at contentTop() (scrolling
// moves them along). Below the viewport the owner may keep a margin of the
// list's own (setFoot()), which does not scroll: what lies over the list's
// foot then never covers a row.
class NoteListView : public QListView {
    Q_OBJECT
public:
    explicit NoteListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;
    void reset() override;

    // Measures the rows again and moves the rows under them.
    void remeasure(const QList<int> &rows);
    // All rows, one under another, with the room above them.
    int contentHeight() const;
    // The room above the first row, in the content.
    void setHead(int head);
    // The margin between the viewport's bottom and the list's.
    void setFoot(int foot);
    // Where the content's top is in the viewport now (0 or above).
    int contentTop() const { return -verticalOffset(); }

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    bool isIndexHidden(const QModelIndex &index) const override;
    QSize viewportSizeHint() const override;

private:
    void rowsRemoved(const QModelIndex &parent, int start, int end);
    void rowsMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination, int row);
    void layoutChanged();
    // Measures every row when the heights are stale (a new model, a layout
    // change), else nothing.
    void ensureMeasured() const;
    int measure(int row, const QStyleOptionViewItem &option) const;
    QStyleOptionViewItem measuringOption() const;
    // Adds the heights up again from the row on.
    void restack(int from) const;
    // After the rows changed in place: the scroll range, the editors and a
    // repaint, and no full layout left pending.
    void settle();
    int rowAt(int contentY) const;

    mutable QList<int> m_heights;
    // The top of each row in the content, and the content's height last.
    mutable QList<int> m_tops{0};
    mutable bool m_stale = true;
    int m_head = 0;
};

} // namespace tessaly
