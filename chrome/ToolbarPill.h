#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace tessaly {

class Theme;

// The floating toolbar row of the panes: its widgets laid out in a row with
// 10 pixels of room left and right and 6 above and below, on a capsule of
// the thin material. The capsule is opaque, a backing for its symbols that
// nothing scrolled beneath shows through, and edged with a line that stands
// 3:1 against the surface around it, so that it shows in every theme.
class ToolbarPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 6;

    explicit ToolbarPill(QWidget *parent = nullptr);

    // The row the toolbar's buttons go into (no spacing of its own).
    QHBoxLayout *row() const { return m_row; }
    // The fill for a pill over the editor's background, or over another
    // surface (see Materials::ultraThin), laid over that surface.
    void setTheme(const Theme &theme);
    void setTheme(const Theme &theme, const QColor &surface);
    QColor fill() const { return m_fill; }
    // The capsule's edge: the theme's secondary colour, moved as far as it
    // takes to stand 3:1 against the surface.
    QColor edge() const { return m_edge; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QColor m_fill;
    QColor m_edge;
};

} // namespace tessaly
