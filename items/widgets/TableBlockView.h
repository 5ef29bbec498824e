#pragma once

#include "rendered/TableSplit.h"
#include "storage/NoteItem.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace tessaly {

class ItemViewContext;
class LinkifiedTextView;

// A table block as a grid card: the block's name in small capitals, the
// header row on a tint of the table colour over a heavier rule, then the
// data rows with faint dividers between them. Every row shares the card's
// width equally among its columns, with thin rules between the cells; long
// cell texts wrap and the tallest cell sets its row's height. Separator
// lines ("--- | ---") are not drawn. Cells are linked text, so links work
// and find hits are highlighted in them; a row's replacements are made once,
// on the whole line before it is split.
//
// The cells are laid out by the card itself, row by row, rather than by a
// grid layout: a table of hundreds of rows is laid out in one pass.
class TableBlockView : public QWidget {
    Q_OBJECT
public:
    explicit TableBlockView(ItemViewContext &context, QWidget *parent = nullptr);

    void setBlock(const QList<NoteItem> &items, const QStringList &columns, const std::optional<QString> &name);
    const QList<NoteItem> &items() const { return m_items; }
    const QStringList &columns() const { return m_columns; }
    const std::optional<QString> &name() const { return m_name; }

    // The texts shown, row by row, the header first.
    QList<QStringList> shownCells() const;
    // The cell views, row by row, the header first.
    const QList<QList<LinkifiedTextView *>> &cellViews() const { return m_cells; }
    // The name in capitals, as drawn; empty without a name.
    QString shownName() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Geometry {
        int nameHeight = 0;
        // Top and height of every row, the header first.
        QList<int> rowTops;
        QList<int> rowHeights;
        int height = 0;
    };

    void rebuild();
    void placeCells();
    Geometry measure(int width) const;
    QFont nameFont() const;
    int columnWidth(int width) const;

    ItemViewContext &m_context;
    QList<NoteItem> m_items;
    QStringList m_columns;
    std::optional<QString> m_name;
    bool m_hasBlock = false;
    QList<QList<LinkifiedTextView *>> m_cells;
    Geometry m_geometry;
    int m_geometryWidth = -1;
};

} // namespace tessaly
