#pragma once

#include "storage/NoteItem.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QTimer;

namespace tessaly {

class ItemViewContext;
class KeyedViewList;
class StockItemView;

// A block of stock items as a card: the block's name upper-cased over one
// quote row per item, kept by its line number, with a faint divider after
// every row but the last; on the code block background with rounded
// corners.
//
// While it is shown the card asks the stock service for all of its tickers
// at once and then at every refresh interval, besides the requests of its
// rows. It keeps the tickers it had when it was shown; each row follows its
// own ticker.
class StockBlockView : public QWidget {
    Q_OBJECT
public:
    StockBlockView(ItemViewContext &context, QWidget *parent = nullptr);
    ~StockBlockView() override;

    void setBlock(const QList<NoteItem> &items, const std::optional<QString> &name);
    const QList<NoteItem> &items() const { return m_items; }
    // Null when the block has no name.
    QLabel *header() const;
    // The rows in order (hidden ones, of empty tickers, included).
    QList<StockItemView *> rowViews() const;
    int dividerCount() const;
    // The tickers the card asks for while it is shown; empty when it asks
    // for none.
    const QStringList &requestedTickers() const { return m_requested; }
    bool isRequesting() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTheme();
    void requestQuotes();

    ItemViewContext &m_context;
    QList<NoteItem> m_items;
    std::optional<QString> m_name;
    QLabel *m_header;
    std::unique_ptr<KeyedViewList> m_rows;
    QTimer *m_requests;
    QStringList m_requested;
};

} // namespace tessaly
