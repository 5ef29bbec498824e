/*
 * Lays out and paints a list of rows of different heights without QListView's own layout. It
 * caches each row's height in m_heights and the running sums in m_tops; hit testing, painting,
 * scrolling and cursor moves read their positions from these. Model changes patch the heights,
 * restack() brings the sums up to date from the first changed row, and settle() or
 * updateGeometries() then refreshes the scroll range. m_stale, or a row count that differs from
 * the cache, makes ensureMeasured() ask the delegate about every row again. Positions in m_tops
 * leave out the head, so it is added or subtracted wherever they meet viewport coordinates.
 */
#include "NoteListView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tessaly {

NoteListView::NoteListView(QWidget *parent)
    : QListView(parent)
{
    // verticalOffset() returns the scroll bar's value as it is, so the bar has to count pixels,
    // not items.
    setVerticalScrollMode(ScrollPerPixel);
    setUniformItemSizes(false);
}

void NoteListView::setModel(QAbstractItemModel *model)
{
    // Drops every connection from the old model to this view, so that its later changes can't edit
    // heights measured for the new one.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    m_stale = true;
    if (!model)
        return;
    // Heard after QAbstractItemView's own handlers, which schedule a full
    // layout that settle() then calls off.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &NoteListView::rowsRemoved);
    connect(model, &QAbstractItemModel::rowsMoved, this, &NoteListView::rowsMoved);
    connect(model, &QAbstractItemModel::layoutChanged, this, &NoteListView::layoutChanged);
}

void NoteListView::reset()
{
    m_stale = true;
    QListView::reset();
}

void NoteListView::doItemsLayout()
{
    m_stale = true;
    ensureMeasured();
    // QListView's own layout is not used: the base class's takes care of
    // the scroll range, the editors and the pending-layout flag.
    QAbstractItemView::doItemsLayout();
}

// One option serves a whole batch of rows. Its rect gives the delegate the width and no height,
// and nothing in it is set for a particular row.
QStyleOptionViewItem NoteListView::measuringOption() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, viewport()->width(), 0);
    return option;
}

int NoteListView::measure(int row, const QStyleOptionViewItem &option) const
{
    const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    // A negative hint counts as 0: m_tops must never decrease, or the binary search in rowAt()
    // would fail.
    return delegate ? std::max(0, delegate->sizeHint(option, index).height()) : 0;
}

void NoteListView::ensureMeasured() const
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // The count check is the fallback for changes that could not be patched into the cache: a list
    // of another length is measured whole, even when nobody set m_stale.
    if (!m_stale && m_heights.size() == rows)
        return;
    m_stale = false;
    m_heights.resize(rows);
    const QStyleOptionViewItem option = measuringOption();
    for (int row = 0; row < rows; ++row)
        m_heights[row] = measure(row, option);
    restack(0);
}

// Heights 30, 50, 20 give tops 0, 30, 80 and a last entry of 100, the height of all rows. Starting
// from row 2 it takes 30 + 50 = 80 from row 1, so the tops before `from` must still be right. With
// `from` equal to the row count, as after the last rows were removed, only the final entry is
// written.
void NoteListView::restack(int from) const
{
    m_tops.resize(m_heights.size() + 1);
    from = std::clamp(from, 0, int(m_heights.size()));
    int top = from == 0 ? 0 : m_tops[from - 1] + m_heights[from - 1];
    for (int row = from; row < m_heights.size(); ++row) {
        m_tops[row] = top;
        top += m_heights[row];
    }
    m_tops[m_heights.size()] = top;
}

int NoteListView::contentHeight() const
{
    ensureMeasured();
    return m_head + m_tops.last();
}

// The head is not part of m_tops, so a new one needs no measuring; only the scroll range, the
// editors and the picture follow it.
void NoteListView::setHead(int head)
{
    if (head == m_head)
        return;
    m_head = head;
    updateGeometries();
    updateEditorGeometries();
    viewport()->update();
}

void NoteListView::setFoot(int foot)
{
    setViewportMargins(0, 0, 0, foot);
}

// Takes a position counted from the first row's top, without the head, and returns -1 above the
// first row or below the last. With tops 0, 30, 80 and a total of 100, position 29 is row 0 and 30
// is row 1. The total is kept out of the search, as it is no row's top.
int NoteListView::rowAt(int contentY) const
{
    ensureMeasured();
    if (m_heights.isEmpty() || contentY < 0 || contentY >= m_tops.last())
        return -1;
    // The last row whose top is at or above the point.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, contentY);
    return int(after - m_tops.cbegin()) - 1;
}

void NoteListView::remeasure(const QList<int> &rows)
{
    // Stale heights are all measured at the next use anyway.
    if (m_stale)
        return;
    // All heights first, then one new scroll range: a row growing as
    // another shrinks leaves the scroll position alone.
    const QStyleOptionViewItem option = measuringOption();
    int first = -1;
    for (const int row : rows) {
        if (row < 0 || row >= m_heights.size())
            continue;
        const int height = measure(row, option);
        if (height != m_heights[row]) {
            m_heights[row] = height;
            first = first < 0 ? row : std::min(first, row);
        }
    }
    if (first >= 0) {
        restack(first);
        settle();
    }
}

void NoteListView::settle()
{
    // Also calls off the full layout QAbstractItemView scheduled for the
    // change.
    QAbstractItemView::doItemsLayout();
}

void NoteListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!m_stale && topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex()) {
        const QStyleOptionViewItem option = measuringOption();
        int first = -1;
        const int last = std::min(bottomRight.row(), int(m_heights.size()) - 1);
        for (int row = topLeft.row(); row <= last; ++row) {
            const int height = measure(row, option);
            if (height != m_heights[row]) {
                m_heights[row] = height;
                // Rows are visited in ascending order, so the first change found is also the
                // topmost.
                first = first < 0 ? row : first;
            }
        }
        if (first >= 0) {
            restack(first);
            updateGeometries();
        }
    }
    // QListView's own bookkeeping is for its own layout: the base class
    // repaints.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void NoteListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (!m_stale && parent == rootIndex() && start <= m_heights.size()) {
        const QStyleOptionViewItem option = measuringOption();
        QList<int> heights;
        heights.reserve(end - start + 1);
        for (int row = start; row <= end; ++row)
            heights.push_back(measure(row, option));
        // Makes the gap in one step, so the rows behind it shift once however many came in.
        // Inserting rows 2 to 3 into five turns the old row 2 into row 4, and the tops are summed
        // again from 2.
        m_heights.insert(start, heights.size(), 0);
        std::copy(heights.cbegin(), heights.cend(), m_heights.begin() + start);
        restack(start);
    }
    QAbstractItemView::rowsInserted(parent, start, end);
    settle();
}

void NoteListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The base class closes the rows' editors and moves a current row that
    // goes to its neighbour, without scrolling to it: a note gone keeps the
    // scroll position. The heights go once the rows have gone.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // Put back as found, so a view that had auto scrolling off keeps it off.
    setAutoScroll(autoScrolls);
}

void NoteListView::rowsRemoved(const QModelIndex &parent, int start, int end)
{
    // If the cut is skipped, settle() still reaches ensureMeasured() through updateGeometries(),
    // which measures again when the cache is stale or its length is wrong.
    if (!m_stale && parent == rootIndex() && end < m_heights.size()) {
        m_heights.remove(start, end - start + 1);
        restack(start);
    }
    settle();
}

void NoteListView::rowsMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination, int row)
{
    if (m_stale || parent != rootIndex() || destination != rootIndex() || end >= m_heights.size()) {
        // A move within the list leaves the row count unchanged, so the count check in
        // ensureMeasured() would not notice wrong heights; the flag has to be set.
        m_stale = true;
        settle();
        return;
    }
    // The rows start..end now stand before what was row `row`.
    const QList<int> moved = m_heights.mid(start, end - start + 1);
    m_heights.remove(start, moved.size());
    // `row` counts positions before the move. Moving rows 1 to 2 before row 5 first takes two
    // heights out above the target, so they go in at 5 - 2 = 3; moving row 3 up before row 1 goes
    // in at 1. The delegate is not asked for any size.
    const int at = row > end ? row - int(moved.size()) : row;
    m_heights.insert(at, moved.size(), 0);
    std::copy(moved.cbegin(), moved.cend(), m_heights.begin() + at);
    restack(std::min(start, at));
    settle();
}

void NoteListView::layoutChanged()
{
    // The rows may stand anywhere now.
    m_stale = true;
    ensureMeasured();
    settle();
}

// Gives the row's place in the viewport: with a head of 40, a top of 80 and the list scrolled by
// 50, y is 70. An index outside this list or column gets a null rect, which scrollTo() takes as
// nothing to do.
QRect NoteListView::visualRect(const QModelIndex &index) const
{
    ensureMeasured();
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn()
        || index.row() >= m_heights.size())
        return {};
    return {0, m_head + m_tops[index.row()] - verticalOffset(), viewport()->width(), m_heights[index.row()]};
}

QModelIndex NoteListView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // A point in the head gives a negative position, hence no row.
    const int row = rowAt(point.y() + verticalOffset() - m_head);
    return row < 0 ? QModelIndex() : model()->index(row, modelColumn(), rootIndex());
}

void NoteListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    int delta = 0;
    switch (hint) {
    case EnsureVisible:
        if (rect.top() < area.top())
            delta = rect.top() - area.top();
        else if (rect.bottom() > area.bottom())
            delta = std::min(rect.top() - area.top(), rect.bottom() - area.bottom());
        break;
    case PositionAtTop:
        delta = rect.top() - area.top();
        break;
    case PositionAtBottom:
        delta = rect.bottom() - area.bottom();
        break;
    case PositionAtCenter:
        delta = rect.center().y() - area.center().y();
        break;
    }
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + delta);
}

int NoteListView::horizontalOffset() const { return 0; }

int NoteListView::verticalOffset() const { return verticalScrollBar()->value(); }

bool NoteListView::isIndexHidden(const QModelIndex &) const { return false; }

// Without a current row, down starts at the first row and up at the last; at either end the cursor
// stays put instead of wrapping around.
QModelIndex NoteListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    ensureMeasured();
    const int rows = int(m_heights.size());
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = row < 0 ? rows - 1 : std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        row = std::min(rows - 1, row + 1);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MovePageUp:
    case MovePageDown: {
        // A page is counted in pixels from the current row's top, or from the top of the visible
        // part when there is no current row. With tops 0, 30, 80 and a viewport of 60, page down
        // from row 0 lands on position 60, which is row 1.
        const int from = row < 0 ? std::max(0, verticalOffset() - m_head) : m_tops[row];
        const int step = viewport()->height() * (cursorAction == MovePageUp ? -1 : 1);
        row = rowAt(std::clamp(from + step, 0, m_tops.last() - 1));
        break;
    }
    case MoveLeft:
    case MoveRight:
        break;
    }
    return row < 0 ? QModelIndex() : model()->index(row, modelColumn(), rootIndex());
}

void NoteListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    const int first = rowAt(std::max(0, area.top() + verticalOffset() - m_head));
    int last = rowAt(area.bottom() + verticalOffset() - m_head);
    // The command is still passed on with an empty selection, so that one that clears takes effect
    // when the rect starts below the last row.
    if (first < 0) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    last = last < 0 ? int(m_heights.size()) - 1 : last;
    selectionModel()->select(QItemSelection(model()->index(first, modelColumn(), rootIndex()),
                                            model()->index(last, modelColumn(), rootIndex())),
                             command);
}

QRegion NoteListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex())
            continue;
        const QRect top = visualRect(model()->index(range.top(), modelColumn(), rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), modelColumn(), rootIndex()));
        // Rows stand one under another without gaps, so the rect around the first and last covers
        // the whole range.
        region += top.united(bottom);
    }
    return region;
}

void NoteListView::updateGeometries()
{
    ensureMeasured();
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    // Content of 500 in a viewport of 200 scrolls from 0 to 300; content that fits leaves nothing
    // to scroll. The range is set before the base class's part runs, because row positions depend
    // on the bar's value.
    bar->setRange(0, std::max(0, contentHeight() - page));
    bar->setPageStep(page);
    bar->setSingleStep(20);
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

QSize NoteListView::viewportSizeHint() const { return {viewport()->width(), contentHeight()}; }

void NoteListView::resizeEvent(QResizeEvent *event)
{
    // The heights do not depend on the width: only the scroll range moves.
    QAbstractItemView::resizeEvent(event);
}

void NoteListView::scrollContentsBy(int dx, int dy)
{
    // Moves the open editors with the rows.
    viewport()->scroll(dx, dy);
}

void NoteListView::paintEvent(QPaintEvent *event)
{
    ensureMeasured();
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // The rows' own coordinates start below the room above them.
    const int offset = verticalOffset() - m_head;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    QItemSelectionModel *selection = selectionModel();
    const int from = area.top() + offset;
    // A strip that begins in the head starts at row 0. rowAt() would answer -1 there, which the
    // next check takes for the space below the rows.
    const int first = from < 0 ? 0 : rowAt(from);
    if (first < 0)
        return; // below the last row
    for (int row = first; row < m_heights.size(); ++row) {
        const int top = m_tops[row] - offset;
        if (top > area.bottom())
            break;
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = QRect(0, top, viewport()->width(), m_heights[row]);
        // The option is shared by all rows, so its state starts afresh for each; otherwise one
        // row's selection or focus would carry over to the next.
        option.state = QStyle::State_None;
        if (isEnabled())
            option.state |= QStyle::State_Enabled | QStyle::State_Active;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

} // namespace tessaly

#include "moc_NoteListView.cpp"
