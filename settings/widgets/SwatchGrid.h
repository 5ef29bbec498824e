#pragma once

#include <QList>
#include <QWidget>

namespace tessaly {

// Lays its tiles out in as many columns as fit, each at least 90 and at most
// 120 pixels wide with 8 pixels between columns and rows; the height follows
// the width, so the grid wraps inside a narrow panel.
class SwatchGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumn = 90;
    static constexpr int maximumColumn = 120;
    static constexpr int spacing = 8;

    SwatchGrid(int tileHeight, QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    const QList<QWidget *> &tiles() const { return m_tiles; }
    static int columns(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int m_tileHeight;
    QList<QWidget *> m_tiles;
};

} // namespace tessaly
