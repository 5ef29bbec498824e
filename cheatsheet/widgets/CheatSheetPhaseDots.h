#pragma once

#include <QColor>
#include <QWidget>

namespace tessaly {

// The two phase dots of a phased timer preview: 6-pixel discs 3 pixels
// apart, the first in the running phase's colour, the second dimmed.
class CheatSheetPhaseDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 6;
    static constexpr int gap = 3;

    CheatSheetPhaseDots(const QColor &first, const QColor &second, QWidget *parent = nullptr);

    void setColours(const QColor &first, const QColor &second);

    QSize sizeHint() const override { return {2 * diameter + gap, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_first;
    QColor m_second;
};

} // namespace tessaly
