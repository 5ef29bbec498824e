#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace tessaly {

// The small indeterminate progress indicator: eight ticks round a centre,
// the brightest one stepping on every tenth of a second. As a widget it
// spins while shown, centred in its box; views that draw it themselves use
// paint().
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int ticks = 8;
    static constexpr int stepMs = 100;

    ProgressSpinner(qreal size, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    bool isSpinning() const;

    QSize sizeHint() const override;

    // Draws the indicator of `size` at `centre` at one of its `ticks` steps.
    static void paint(QPainter &painter, QPointF centre, qreal size, const QColor &color, int step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_size;
    QColor m_color;
    QTimer *m_timer;
    int m_step = 0;
};

} // namespace tessaly
