#pragma once

#include "items/MathViewModel.h"
#include "storage/NoteItem.h"

#include <QWidget>

namespace tessaly {

class ItemViewContext;
class LinkifiedTextView;

// A math item on the math card: its expression, " = " and the result; for
// a unit conversion the source and the converted quantity; or the
// expression with the error in parentheses. Tickers in the expression use
// the stock service's fresh quotes; the item is evaluated again only when
// its text, the typography setting or a quote of a ticker it names change
// (see MathViewModel), never when it is only drawn.
class MathItemView : public QWidget {
    Q_OBJECT
public:
    explicit MathItemView(ItemViewContext &context, QWidget *parent = nullptr);

    void setItem(const NoteItem &item);
    const NoteItem &item() const { return m_item; }
    const MathViewModel &model() const { return m_model; }
    // The text as drawn (tickers as symbols without "$").
    QString shownText() const;
    LinkifiedTextView *textView() const { return m_text; }

    static MathViewModel::Sources sources(ItemViewContext &context);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();

    ItemViewContext &m_context;
    NoteItem m_item;
    MathViewModel m_model;
    LinkifiedTextView *m_text;
};

} // namespace tessaly
