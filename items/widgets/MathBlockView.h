#pragma once

#include "items/MathViewModel.h"
#include "storage/NoteItem.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace tessaly {

class ItemViewContext;
class KeyedViewList;
class LinkifiedTextView;

// A math block on the math card: its name in small capitals, if it has one,
// over one row per line showing only what the line produced (an
// assignment's name and value, an expression's value, a conversion's
// converted side), or the line with its error in parentheses. The lines are
// evaluated together, so a name assigned in one is known in the lines after
// it. While shown, the block asks for the quotes of the tickers it names
// every 30 seconds.
class MathBlockView : public QWidget {
    Q_OBJECT
public:
    explicit MathBlockView(ItemViewContext &context, QWidget *parent = nullptr);
    ~MathBlockView() override;

    void setBlock(const QList<NoteItem> &items, const std::optional<QString> &name);
    const QList<NoteItem> &items() const { return m_items; }
    MathViewModel &model() { return m_model; }
    const MathViewModel &model() const { return m_model; }

    // The rows' texts as drawn.
    QStringList shownRows() const;
    QList<LinkifiedTextView *> rowViews() const;
    // Null without a name.
    QLabel *header() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void redraw();
    void restyleHeader();

    ItemViewContext &m_context;
    QList<NoteItem> m_items;
    std::optional<QString> m_name;
    MathViewModel m_model;
    QLabel *m_header;
    std::unique_ptr<KeyedViewList> m_rows;
};

} // namespace tessaly
