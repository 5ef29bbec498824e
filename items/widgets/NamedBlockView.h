#pragma once

#include "themes/ThemeRoles.h"
#include "storage/NoteItem.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tessaly {

class ItemViewContext;
class KeyedViewList;

// A named block as a card: the name in small capitals over the views of the
// block's items, on a faint tint of an accent colour with a bar of it along
// the leading edge. The accent follows the type of the first item (see
// NamedBlockAccent). The card draws no item itself: its creator hands in
// the maker of each item's view, so one card serves every kind of item.
class NamedBlockView : public QWidget {
    Q_OBJECT
public:
    // The view of one item: the item and the previous view of that item to
    // update or replace (null for a new one); null for none.
    using ItemViewMaker = std::function<QWidget *(const NoteItem &item, QWidget *existing, QWidget *parent)>;

    explicit NamedBlockView(ItemViewContext &context, QWidget *parent = nullptr);
    ~NamedBlockView() override;

    void setBlock(const QString &name, const QList<NoteItem> &items, const ItemViewMaker &makeItemView);
    const QString &name() const { return m_name; }
    const QList<NoteItem> &items() const { return m_items; }
    ThemeRoles::Role accentRole() const { return m_accent; }
    QLabel *header() const { return m_header; }
    KeyedViewList &rows() const { return *m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    ItemViewContext &m_context;
    QString m_name;
    QList<NoteItem> m_items;
    ThemeRoles::Role m_accent = ThemeRoles::tertiary;
    QLabel *m_header;
    std::unique_ptr<KeyedViewList> m_rows;
};

} // namespace tessaly
