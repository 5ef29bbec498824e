#pragma once

#include "MediaGridCell.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QScrollArea>

#include <optional>

namespace tessaly {

class MediaBrowserViewModel;
class MediaGridState;

// The media browser's scrolling grid: each section of the model with its
// title (when it has one) and its files in columns of square cells. Only
// the cells near the visible part exist; each asks for its thumbnail when it
// is made, and the shared state keeps what arrived, so scrolling back never
// asks again.
class MediaGridView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int cellSpacing = 8;
    static constexpr int minimumCellWidth = 160;
    static constexpr int sideInset = 8;
    static constexpr int topMargin = 8;
    static constexpr int bottomMargin = 44;

    MediaGridView(MediaBrowserViewModel &model, MediaGridState &state, QWidget *parent = nullptr);

    // The number of columns for a grid `width` pixels wide: as many
    // 160-pixel columns as fit between the insets and gaps, at least one.
    static int columnCount(int width);

    void setColors(const MediaGridCell::Colors &colors, const QColor &titleColor);
    // Lays the sections out again (after the model's items or selection
    // changed) and makes the cells near the visible part.
    void relayout();
    // Scrolls just far enough to show the item's cell: not at all when it
    // is in full view, and once the grid is shown when it is not yet.
    void scrollToItem(const QString &id);

    // Keeps the bottom `inset` pixels free of cells: a bar lies over them.
    void setBottomInset(int inset);

    // The cells that exist now, by item id.
    const QHash<QString, MediaGridCell *> &cells() const { return m_cells; }
    // Where the item's cell is (or would be) in the grid's content.
    QRect itemRect(const QString &id) const;

Q_SIGNALS:
    void insertRequested(const QString &reference);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Canvas;
    struct Placed {
        MediaFileItem item;
        QRect rect;
    };
    struct Title {
        QString text;
        QRect rect;
    };

    void updateCells();

    MediaBrowserViewModel &m_model;
    MediaGridState &m_state;
    MediaGridCell::Colors m_colors;
    QColor m_titleColor;
    Canvas *m_canvas;
    QList<Placed> m_placed;
    QList<Title> m_titles;
    // An item asked to be shown before the grid was on screen.
    std::optional<QString> m_pendingScroll;
    QHash<QString, MediaGridCell *> m_cells;
};

} // namespace tessaly
