#pragma once

#include <QStyledItemDelegate>

namespace tessaly {

// Draws the rows of a list of texts from outside (the addresses a link's
// answer goes to) as DrawnText draws: emoji whole in colour, stacked marks
// whole, each row one line cut between whole characters as `mode` says.
// The row's background, selection and colours are the style's.
class DrawnTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DrawnTextDelegate(Qt::TextElideMode mode, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The style's row, with the room the marks of its font need above it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Qt::TextElideMode m_mode;
};

} // namespace tessaly
