#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tessaly {

// The mark before an item's text (a check circle, a bullet, a number),
// centred in a box as tall as the text's first line and as far down as that
// line (below the room its text keeps for marks), so that it sits on the
// middle of that line whatever the font size. Bullets keep their own size;
// symbols and numbers follow the font.
class ItemGlyph : public QWidget {
    Q_OBJECT
public:
    enum class Shape { symbol, filledCircle, outlinedCircle, filledSquare, number };

    explicit ItemGlyph(QWidget *parent = nullptr);

    // A symbol by its system name, drawn at a size.
    void setSymbol(const QString &name, qreal size);
    void setShape(Shape shape);
    void setNumberText(const QString &text, const QFont &font);
    void setColor(const QColor &color);
    // The height of the box the glyph is centred in.
    void setLineHeight(int height);
    // How far down the box starts.
    void setLineTop(int top);

    Shape shape() const { return m_shape; }
    const QString &symbolName() const { return m_symbol; }
    const QString &numberText() const { return m_number; }
    QColor color() const { return m_color; }
    int lineHeight() const { return m_lineHeight; }
    int lineTop() const { return m_lineTop; }
    // The glyph's own box, centred in the widget.
    QRectF glyphRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF glyphSize() const;
    void changed();

    Shape m_shape = Shape::filledCircle;
    QString m_symbol;
    qreal m_symbolSize = 12;
    QString m_number;
    QFont m_numberFont;
    QColor m_color;
    int m_lineHeight = 18;
    int m_lineTop = 0;
};

} // namespace tessaly
