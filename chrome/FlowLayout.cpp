/*
 * Wraps layout items into lines like words in a paragraph. arrange() does both the measuring for
 * heightForWidth() and the placing for setGeometry(), so the height promised for a width is the
 * one the items then take. The layout owns its items until takeAt() hands one to the caller.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace tessaly {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), m_horizontal(horizontalSpacing), m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() answers null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

// Only the width matters for measuring, so the rectangle's height can be 0.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest item sets the width, since any other can move to a new line.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_horizontal : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QMargins margins = contentsMargins();
    int top = area.top();
    // The items of one line, placed once the line's height is known.
    QList<std::pair<QLayoutItem *, QSize>> line;
    int lineWidth = 0;
    int lineHeight = 0;
    // Places the gathered line if asked to, then moves `top` past it and empties the line for the
    // next. An item 10 high in a line of 20 sits 5 lower. The height must be reset too, or one
    // tall item would stretch the lines after it.
    const auto finishLine = [&] {
        if (place) {
            int x = area.left();
            for (const auto &[item, size] : std::as_const(line)) {
                item->setGeometry(QRect(QPoint(x, top + (lineHeight - size.height()) / 2), size));
                x += size.width() + m_horizontal;
            }
        }
        top += lineHeight + m_vertical;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to it; the lower bound of 1 keeps the width
        // positive when the margins use up the space.
        const QSize size = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        const int needed = lineWidth + (line.isEmpty() ? 0 : m_horizontal) + size.width();
        // With an area of 120 and a spacing of 8, items of 60 and 50 need 118 and share a line; a
        // third of 40 would need 166 and starts the next. The first item of a line is taken
        // whatever its width, so no empty line arises.
        if (!line.isEmpty() && needed > area.width())
            finishLine();
        lineWidth += (line.isEmpty() ? 0 : m_horizontal) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append({item, size});
    }
    if (!line.isEmpty())
        finishLine();
    // Each finished line added the spacing below it, which the last one doesn't need: two lines of
    // 20 with a spacing of 4 move `top` by 48 and use 44. Without items nothing is taken off.
    const int used = top - area.top() - (top > area.top() ? m_vertical : 0);
    return used + margins.top() + margins.bottom();
}

} // namespace tessaly

#include "moc_FlowLayout.cpp"
