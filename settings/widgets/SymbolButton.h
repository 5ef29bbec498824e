#pragma once

#include <QAbstractButton>

namespace tessaly {

// A plain button that shows one symbol image (see PreviewStyle::symbol)
// centred in a square that is all hit area, in one colour at an opacity of
// its own; the whole button can be dimmed as well. Its tooltip is also its
// accessible name.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(int side, qreal symbolSize, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &name, double opacity = 1.0);
    void setColor(const QColor &color);
    void setDimmed(bool dimmed);
    void setHelp(const QString &help);

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side;
    qreal m_symbolSize;
    QString m_symbol;
    double m_opacity = 1.0;
    QColor m_color;
    bool m_dimmed = false;
};

} // namespace tessaly
