#pragma once

#include <QLayout>
#include <QList>

namespace tessaly {

// Lays its items out left to right at their preferred sizes, each centred
// on its line's height, and starts a new line where the next item would
// pass the right edge: a row of short labels (a legend) that wraps inside a
// narrow panel instead of widening it. Its height follows its width; it is
// never narrower than its widest item.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in the rectangle (only measures when not placing);
    // the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
};

} // namespace tessaly
