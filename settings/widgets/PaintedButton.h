#pragma once

#include <QAbstractButton>

#include <functional>

namespace tessaly {

// A plain button of a fixed size whose face is drawn by its owner: the
// colour swatches, icon cells and style letters of the callout editor.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &painter, const QRectF &rect)>;

    PaintedButton(QSize size, Painter painter, QWidget *parent = nullptr);

    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_size;
    Painter m_painter;
};

} // namespace tessaly
