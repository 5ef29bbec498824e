#pragma once

#include <QAbstractButton>

namespace tessaly {

class AnimatedValue;

// The toolbar button of the panes: a symbol (the icon, drawn as a template
// in the foreground colour) or a short text, centred in a box of an exact
// size that is all hit area. An active card shows at full strength; an
// inactive one at 40 %, and 80 % while the pointer is over it, the hover
// change fading over 150 ms. A card that shows only a symbol needs an
// accessible name from its owner (the same text as its tooltip).
class TintedCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int hoverFadeMs = 150;

    explicit TintedCard(QSize size, QWidget *parent = nullptr);
    // A pane toolbar's button: 28 x 24 with one of the toolbar symbols
    // (":/toolbar/NAME.svg") at 14 px, the help text as tooltip and
    // accessible name (none when empty), the pointing hand, no focus.
    static TintedCard *toolbarButton(const QString &symbol, const QString &help, QWidget *parent);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Draws in the secondary foreground instead of the primary one.
    bool dimsForeground() const { return m_dimForeground; }
    void setDimForeground(bool dim);
    bool isHovered() const { return m_hovered; }

    // The opacity the content rests at in a state.
    static double restingOpacity(bool active, bool hovered);
    // The opacity drawn now (it may still be on its way to the resting one).
    double contentOpacity() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    AnimatedValue *m_opacity;
    bool m_active = false;
    bool m_dimForeground = false;
    bool m_hovered = false;
};

} // namespace tessaly
