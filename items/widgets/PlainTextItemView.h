#pragma once

#include "LineItemView.h"

namespace tessaly {

// One item as plain text, also for kinds that have no view of their own
// yet. An empty item draws nothing and takes no room.
class PlainTextItemView : public LineItemView {
    Q_OBJECT
public:
    PlainTextItemView(ItemViewContext &context, QWidget *parent = nullptr);

    void setItem(const NoteItem &item);
    // Whether the view takes room (its item has text).
    bool isDrawn() const { return !m_item.content.isEmpty(); }

protected:
    void refresh() override;
};

} // namespace tessaly
