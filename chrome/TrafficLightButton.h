#pragma once

#include <QAbstractButton>

namespace tessaly {

// One of the three round window buttons of the title-bar overlay: a 12-pixel
// circle in red, yellow or green, with its symbol (a cross, a minus or a
// plus) drawn on it while the pointer is over the row of buttons. It only
// draws; the overlay decides what a click does.
class TrafficLightButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Symbol { close, minimize, zoom };

    static constexpr int diameter = 12;

    explicit TrafficLightButton(Symbol symbol, QWidget *parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    // "Close", "Minimize" or "Zoom": also the button's accessible name.
    static QString label(Symbol symbol);

    bool showsSymbol() const { return m_showsSymbol; }
    void setShowsSymbol(bool shows);
    // The circle's colour follows the light or dark table of named colours.
    void setDark(bool dark);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    bool m_showsSymbol = false;
    bool m_dark = false;
};

} // namespace tessaly
