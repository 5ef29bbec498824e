#pragma once

#include "items/StockRow.h"
#include "storage/NoteItem.h"

#include <QFont>
#include <QWidget>

class QTimer;

namespace tessaly {

class ItemViewContext;
class StockPriceService;

// One stock item as a quote row: the ticker with the company name under it
// and the price with its change at the trailing edge; dimmed with a clock
// while the quote is stale; a spinner and the ticker while loading; a
// warning, the ticker and "Unavailable" when no quote could be had. An
// empty ticker draws nothing and takes no room.
//
// It only reads the context's stock service. While it is shown it asks the
// service for its ticker at once and then at every refresh interval; a new
// ticker starts that anew. The service decides whether anything is fetched.
class StockItemView : public QWidget {
    Q_OBJECT
public:
    StockItemView(ItemViewContext &context, QWidget *parent = nullptr);
    ~StockItemView() override;

    void setItem(const NoteItem &item);
    const NoteItem &item() const { return m_item; }
    const QString &ticker() const { return m_ticker; }
    // What the row shows now.
    const StockRow &row() const { return m_row; }
    // The colour of the change line: the desktop's green or red.
    QColor changeColor() const;
    // 0.7 for a stale quote, else 1.
    qreal rowOpacity() const;
    // Whether the repeating request runs (shown, with a ticker).
    bool isRequesting() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Layout;
    Layout layout() const;
    void updateRow();
    void startRequests();
    void requestQuote();

    ItemViewContext &m_context;
    StockPriceService *m_service;
    NoteItem m_item;
    QString m_ticker;
    StockRow m_row;
    QTimer *m_requests;
    QTimer *m_spin;
    int m_spinStep = 0;
    // The name as last drawn: elided once for its room and font, not at
    // every paint.
    struct ElidedName {
        qreal room = -1;
        QFont font;
        QString text;
    };
    ElidedName m_elidedName;
};

} // namespace tessaly
