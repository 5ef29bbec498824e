/*
 * Paints an item view's row in two passes: the style draws it with the text emptied, then
 * DrawnText draws that text in the rectangle the style reports for it. The size hint adds height
 * for marks that rise above the line, which painting lets spread over the row.
 */
#include "DrawnTextDelegate.h"

#include "DrawnText.h"
#include "LineBands.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tessaly {

DrawnTextDelegate::DrawnTextDelegate(Qt::TextElideMode mode, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_mode(mode)
{
}

void DrawnTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The row without its text, then the text.
    item.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // Disabled is tested first, so a disabled row in an active window still takes the disabled
    // colours.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                               ? QPalette::Active
                                                                               : QPalette::Inactive;
    painter->save();
    painter->setPen(option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // The style's margin beside the text, as it draws its own.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The whole row is passed as the room, so stacked marks may rise past the text's box.
    DrawnText::drawLine(painter, box.adjusted(margin, 0, -margin, 0), text, item.font,
                        item.displayAlignment, option.rect, m_mode);
    painter->restore();
}

QSize DrawnTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The copy is filled in only to learn the row's font, which the model may set; the base hint
    // fills in its own.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, LineBands::markRoom(item.font));
}

} // namespace tessaly

#include "moc_DrawnTextDelegate.cpp"
