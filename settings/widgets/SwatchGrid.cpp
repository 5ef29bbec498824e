/*
 * Wraps equal tiles into rows without a layout object. columns() is the shared rule:
 * heightForWidth() uses it to report the height and place() to position the tiles, so both must
 * keep using it or the rows won't fit the reported height.
 */
#include "SwatchGrid.h"

#include <algorithm>

namespace tessaly {

SwatchGrid::SwatchGrid(int tileHeight, QWidget *parent)
    : QWidget(parent)
    , m_tileHeight(tileHeight)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SwatchGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles.push_back(tile);
    // One more tile can add a row, so the enclosing layout must ask for the height again.
    updateGeometry();
    place();
}

int SwatchGrid::columns(int width)
{
    // n columns need n * 90 + (n - 1) * 8 pixels, which gives n = (width + 8) / 98 rounded down:
    // 286 fits 3, 285 only 2. At least 1 keeps the divisions by the column count valid.
    return std::max(1, (width + spacing) / (minimumColumn + spacing));
}

int SwatchGrid::heightForWidth(int width) const
{
    const int cols = columns(width);
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and no tiles give 0.
    const int rows = int((m_tiles.size() + cols - 1) / cols);
    return rows == 0 ? 0 : rows * m_tileHeight + (rows - 1) * spacing;
}

QSize SwatchGrid::sizeHint() const { return {4 * maximumColumn + 3 * spacing, heightForWidth(4 * maximumColumn + 3 * spacing)}; }

QSize SwatchGrid::minimumSizeHint() const { return {minimumColumn, m_tileHeight}; }

void SwatchGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SwatchGrid::place()
{
    const int cols = columns(width());
    // Shares the width left after the gaps: 300 pixels in 3 columns give (300 - 16) / 3 = 94 each.
    const int column = std::clamp((width() - (cols - 1) * spacing) / cols, minimumColumn, maximumColumn);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / cols;
        const int col = i % cols;
        m_tiles.at(i)->setGeometry(col * (column + spacing), row * (m_tileHeight + spacing), column, m_tileHeight);
    }
}

} // namespace tessaly

#include "moc_SwatchGrid.cpp"
