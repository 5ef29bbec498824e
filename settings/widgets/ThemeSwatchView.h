#pragma once

#include "themes/Theme.h"

#include <QAbstractButton>

namespace tessaly {

// One tile of the theme picker: a miniature editor page in the theme's own
// colours (a heading bar, three coloured dots, two text lines) over the
// theme's name (readable in every theme), with a ring in the accent colour while it is the chosen
// one. Accessible by the theme's name and its selected state.
class ThemeSwatchView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int pageHeight = 50;

    explicit ThemeSwatchView(const Theme &theme, QWidget *parent = nullptr);

    const Theme &theme() const { return m_theme; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The tile's height: the page and the name strip.
    static int tileHeight();
    // The name strip's fill, opaque whatever page the tile lies on, and the
    // name's colour on it: the theme's text, darkened or lightened where it
    // would stand less than 5.5:1 against the strip (so that the small
    // name, drawn with its edges blended, still reads at 4.5:1).
    QColor stripColor() const;
    QColor nameColor() const;
    QSize sizeHint() const override { return {100, tileHeight()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Theme m_theme;
    bool m_selected = false;
};

} // namespace tessaly
