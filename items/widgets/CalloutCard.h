#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace tessaly {

// The card of a callout: its content padded 10 above and below and 14 at
// the sides over the full width, on the accent colour at 6 % (5 % in a dark
// theme) with the trailing corners rounded, and a 3-pixel bar of the accent
// colour along the leading edge.
class CalloutCard : public QWidget {
    Q_OBJECT
public:
    explicit CalloutCard(QWidget *parent = nullptr);

    QVBoxLayout *content() const { return m_content; }
    void setAccent(const QColor &accent, bool isDark);
    QColor accent() const { return m_accent; }
    // The background as drawn: the accent at the tint for the theme.
    QColor tint() const;

    static qreal tintOpacity(bool isDark) { return isDark ? 0.05 : 0.06; }

    // The card's shape, which named blocks share: the background square at
    // the leading corners and rounded at the trailing ones, and the bar
    // along the leading edge, rounded at its leading corners.
    static void paintCard(QPainter &painter, const QRectF &card, const QColor &background, const QColor &bar);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_content;
    QColor m_accent;
    bool m_isDark = false;
};

} // namespace tessaly
