#pragma once

#include <QAbstractButton>

namespace tessaly {

class AnimatedValue;

// One tab of the settings sidebar: the tab's symbol in a 36 by 32 box,
// at full strength on a faint rounded fill while selected, 80 % while the
// pointer is over it and 40 % otherwise (fading over 150 ms); the whole 56
// by 36 cell takes clicks. Tooltip and accessible name are the tab's title.
class SidebarTabButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int cellWidth = 56;
    static constexpr int cellHeight = 36;
    static constexpr int fadeMs = 150;

    SidebarTabButton(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setColor(const QColor &color);
    // The icon's opacity now, and the fill's.
    double iconOpacity() const;
    double fillOpacity() const;

    QSize sizeHint() const override { return {cellWidth, cellHeight}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animate();

    QString m_symbol;
    QColor m_color;
    bool m_selected = false;
    bool m_hovered = false;
    AnimatedValue *m_icon;
    AnimatedValue *m_fill;
};

} // namespace tessaly
