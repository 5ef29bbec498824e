#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QWidget;

namespace tessaly {

// The children of a box layout kept by a stable key across updates: an
// update hands each key its previous widget to reuse, creates widgets only
// for new keys, deletes those whose key vanished or that were replaced, and
// puts the widgets in the new order without recreating them. Widgets whose
// inputs did not change are left alone by the maker.
//
// The layout holds nothing else.
class KeyedViewList {
public:
    // Given a key's index in the new list and its previous widget (null
    // for a new key), returns the widget to show: the same one updated in
    // place, a new one, or null for none.
    using Maker = std::function<QWidget *(int index, QWidget *existing)>;

    explicit KeyedViewList(QBoxLayout *layout) : m_layout(layout) {}

    void update(const QStringList &keys, const Maker &make);

    QWidget *find(const QString &key) const { return m_widgets.value(key); }
    // The keys shown, in order (keys without a widget left out).
    QStringList keys() const { return m_order; }
    QList<QWidget *> widgets() const;
    int count() const { return int(m_order.size()); }

private:
    QBoxLayout *m_layout;
    QHash<QString, QWidget *> m_widgets;
    QStringList m_order;
};

} // namespace tessaly
