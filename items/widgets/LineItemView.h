#pragma once

#include "storage/NoteItem.h"

#include <QWidget>

class QHBoxLayout;

namespace tessaly {

class ItemGlyph;
class ItemViewContext;
class LinkifiedTextView;

// What the line item views share: the item they draw, the linked text that
// draws its content, and a redraw of their own marks whenever the theme or
// the rendered font changes. They copy nothing themselves: a click on one
// copies its whole group.
class LineItemView : public QWidget {
    Q_OBJECT
public:
    LineItemView(ItemViewContext &context, QWidget *parent = nullptr);

    const NoteItem &item() const { return m_item; }

    // Whether two items draw the same: the row ids and sort positions that
    // every sync renews do not count.
    static bool drawsAlike(const NoteItem &a, const NoteItem &b);
    LinkifiedTextView *textView() const { return m_text; }

protected:
    // Lays out the view: a row of an optional glyph and the text, with
    // padding around it.
    QHBoxLayout *makeRow(ItemGlyph *glyph, QMargins padding);
    // Pads the row anew (an indent that changed).
    void setPadding(QMargins padding);
    // Fits the row to the room its text keeps above its first line for
    // marks: the room takes the place of the padding above as far as it
    // goes, and the glyph lines up with the line below it. After each
    // change of the text's font.
    void fitRow();
    // Stores the item; true when it draws differently from the one drawn.
    bool takeItem(const NoteItem &item);
    // Draws the item as stored (marks, text, accessible texts).
    virtual void refresh() = 0;
    double fontSize() const;
    int lineHeight() const;

    ItemViewContext &m_context;
    NoteItem m_item;
    bool m_hasItem = false;
    LinkifiedTextView *m_text;

private:
    QHBoxLayout *m_row = nullptr;
    ItemGlyph *m_glyph = nullptr;
    QMargins m_padding;
};

} // namespace tessaly
