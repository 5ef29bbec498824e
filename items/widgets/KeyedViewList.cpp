#include "KeyedViewList.h"

#include <QBoxLayout>
#include <QSet>
#include <QWidget>

namespace tessaly {

void KeyedViewList::update(const QStringList &keys, const Maker &make)
{
    QHash<QString, QWidget *> next;
    QStringList order;
    next.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        if (next.contains(key))
            continue; // a repeated key keeps its first place
        QWidget *previous = m_widgets.take(key);
        QWidget *widget = make(i, previous);
        if (previous && previous != widget)
            delete previous;
        if (!widget)
            continue;
        // A new child of a shown parent is shown now rather than on the
        // next turn of the event loop, unless it hid itself.
        if (widget != previous && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->setVisible(true);
        next.insert(key, widget);
        order.append(key);
    }
    // What is left vanished.
    for (QWidget *gone : std::as_const(m_widgets))
        delete gone;
    m_widgets = std::move(next);

    // Put the layout in the new order only when it differs: taking the
    // items out and back in moves no widget that stays in place.
    bool sameOrder = m_layout->count() == order.size();
    for (int i = 0; sameOrder && i < order.size(); ++i)
        sameOrder = m_layout->itemAt(i)->widget() == m_widgets.value(order.at(i));
    if (!sameOrder) {
        while (QLayoutItem *item = m_layout->takeAt(0))
            delete item;
        for (const QString &key : order)
            m_layout->addWidget(m_widgets.value(key));
    }
    m_order = std::move(order);
}

QList<QWidget *> KeyedViewList::widgets() const
{
    QList<QWidget *> widgets;
    widgets.reserve(m_order.size());
    for (const QString &key : m_order)
        widgets.append(m_widgets.value(key));
    return widgets;
}

} // namespace tessaly
