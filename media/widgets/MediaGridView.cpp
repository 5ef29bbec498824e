/*
 * Places media cells in titled sections and keeps widgets only for those near the viewport.
 * relayout turns the model's sections into rectangles and sizes the canvas, then updateCells
 * compares those rectangles with the scroll position and reuses, makes or drops cells. Scrolling
 * runs updateCells alone; a new size or bottom inset runs relayout first. Nothing here listens to
 * the model, so whoever changes its items or selection has to call relayout.
 */
#include "MediaGridView.h"

#include "chrome/DrawnText.h"
#include "media/MediaBrowserViewModel.h"
#include "themes/TextStyles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tessaly {

// The grid's content: draws the section titles; the cells are its children.
class MediaGridView::Canvas : public QWidget {
public:
    explicit Canvas(MediaGridView &grid) : m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const QFont font = TextStyles::font(TextStyles::TextStyle::subheadline, QFont::Medium);
        p.setPen(m_grid.m_titleColor);
        // A group's title may be a note's: drawn as the editor draws it.
        for (const Title &title : std::as_const(m_grid.m_titles)) {
            if (title.rect.intersects(event->rect()))
                DrawnText::drawLine(&p, title.rect, title.text, font, Qt::AlignLeft | Qt::AlignVCenter, rect());
        }
    }

private:
    MediaGridView &m_grid;
};

namespace {

constexpr int titleTop = 12;
constexpr int titleBottom = 4;
constexpr int titleSide = 16;

} // namespace

MediaGridView::MediaGridView(MediaBrowserViewModel &model, MediaGridState &state, QWidget *parent)
    : QScrollArea(parent), m_model(model), m_state(state), m_canvas(new Canvas(*this))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas keeps the size relayout gives it, and the scroll range follows from that.
    setWidgetResizable(false);
    m_canvas->setAutoFillBackground(false);
    setWidget(m_canvas);
    viewport()->setAutoFillBackground(false);
}

int MediaGridView::columnCount(int width)
{
    // One gap is added because the last column has none after it: 700 pixels give (700 - 16 + 8) /
    // 168 = 4 columns, which need 4 * 160 + 3 * 8 = 664 of the 684 between the insets.
    return std::max(1, (width - 2 * sideInset + cellSpacing) / (minimumCellWidth + cellSpacing));
}

void MediaGridView::setColors(const MediaGridCell::Colors &colors, const QColor &titleColor)
{
    m_colors = colors;
    m_titleColor = titleColor;
    for (MediaGridCell *cell : std::as_const(m_cells))
        cell->setColors(colors);
    m_canvas->update();
}

void MediaGridView::relayout()
{
    const int width = viewport()->width();
    const int columns = columnCount(width);
    // At 700 pixels the 4 columns get (700 - 16 - 24) / 4 = 165 each.
    const int cellWidth = std::max(1, (width - 2 * sideInset - (columns - 1) * cellSpacing) / columns);
    const int titleHeight = QFontMetrics(TextStyles::font(TextStyles::TextStyle::subheadline, QFont::Medium)).height();
    const std::optional<QString> &selected = m_model.selectedItemId();

    m_placed.clear();
    m_titles.clear();
    int y = topMargin;
    for (const MediaSection &section : m_model.sections()) {
        if (!section.title.isEmpty()) {
            y += titleTop;
            m_titles.append({section.title, QRect(titleSide, y, width - 2 * titleSide, titleHeight)});
            y += titleHeight + titleBottom;
        }
        for (qsizetype start = 0; start < section.items.size(); start += columns) {
            const qsizetype end = std::min<qsizetype>(start + columns, section.items.size());
            int rowHeight = 0;
            // The tallest cell sets the row's height, so the next row clears a selected cell.
            // Without a selection the empty optional equals no id.
            for (qsizetype i = start; i < end; ++i)
                rowHeight = std::max(rowHeight, MediaGridCell::heightFor(cellWidth, section.items[i].id == selected));
            for (qsizetype i = start; i < end; ++i) {
                const int column = int(i - start);
                const bool isSelected = section.items[i].id == selected;
                m_placed.append({section.items[i],
                                 QRect(sideInset + column * (cellWidth + cellSpacing), y, cellWidth,
                                       MediaGridCell::heightFor(cellWidth, isSelected))});
            }
            y += rowHeight + (end < section.items.size() ? cellSpacing : 0);
        }
    }
    y += bottomMargin;
    // m_placed has to be complete by now: a shorter canvas can pull the scroll position back,
    // which runs updateCells from within this call.
    m_canvas->resize(width, y);

    updateCells();
    m_canvas->update();
}

void MediaGridView::updateCells()
{
    // With the scroll bar at 1000 and a viewport 600 high, cells between 400 and 2200 count as
    // near.
    const int top = verticalScrollBar()->value();
    const int height = viewport()->height();
    // One screen above and below the visible part.
    const QRect nearby(0, top - height, m_canvas->width(), 3 * height);
    QHash<QString, MediaGridCell *> kept;
    for (const Placed &placed : std::as_const(m_placed)) {
        if (!placed.rect.intersects(nearby))
            continue;
        // Taking the cell out leaves in m_cells just those no longer near, which the loop below
        // removes.
        MediaGridCell *cell = m_cells.take(placed.item.id);
        if (cell) {
            cell->setItem(placed.item);
        } else {
            cell = new MediaGridCell(placed.item, m_model, m_state, m_colors, m_canvas);
            connect(cell, &MediaGridCell::insertRequested, this, &MediaGridView::insertRequested);
        }
        cell->setGeometry(placed.rect);
        cell->show();
        kept.insert(placed.item.id, cell);
    }
    // Later: a cell may be what asked for the change (its Delete button).
    for (MediaGridCell *gone : std::as_const(m_cells)) {
        // Hidden at once, since the deletion waits for the event loop and the cell would be drawn
        // until then.
        gone->hide();
        gone->deleteLater();
    }
    m_cells = std::move(kept);
}

void MediaGridView::setBottomInset(int inset)
{
    if (viewportMargins().bottom() == inset)
        return;
    setViewportMargins(0, 0, 0, inset);
    relayout();
}

QRect MediaGridView::itemRect(const QString &id) const
{
    for (const Placed &placed : m_placed) {
        if (placed.item.id == id)
            return placed.rect;
    }
    return {};
}

void MediaGridView::scrollToItem(const QString &id)
{
    // Until the grid is on screen its viewport has no size of its own yet:
    // scrolling by it would move a cell that will be in plain view. The
    // showing scrolls instead.
    if (!isVisible()) {
        m_pendingScroll = id;
        return;
    }
    m_pendingScroll.reset();
    const QRect rect = itemRect(id);
    if (rect.isNull())
        return;
    const int top = verticalScrollBar()->value();
    // QRect::bottom() is the last row inside, hence the strict comparison: a cell 200 high at 400
    // ends at 599 and is in full view in 600 pixels.
    if (rect.top() >= top && rect.bottom() < top + viewport()->height())
        return;
    ensureVisible(rect.center().x(), rect.center().y(), 0, rect.height() / 2 + cellSpacing);
}

void MediaGridView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The request is emptied before it is served, and the rows are placed again first because the
    // viewport may only now have its real size.
    if (const std::optional<QString> id = std::exchange(m_pendingScroll, std::nullopt)) {
        relayout();
        scrollToItem(*id);
    }
}

// Not through the scroll bar's signal: the window puts a scroll bar of its
// own in place of the first one.
void MediaGridView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    updateCells();
}

void MediaGridView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

} // namespace tessaly

#include "moc_MediaGridView.cpp"
