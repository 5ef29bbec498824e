#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace tessaly {

class Theme;

// The floating toolbar row of the panes: its widgets laid out in a row with
// 10 pixels of room left and right and 6 above and below, on a capsule of
// the thin material.
class ToolbarPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 6;

    explicit ToolbarPill(QWidget *parent = nullptr);

    // The row the toolbar's buttons go into (no spacing of its own).
    QHBoxLayout *row() const { return m_row; }
    // The fill for a pill over the editor's background, or over another
    // surface (see Materials::ultraThin).
    void setTheme(const Theme &theme);
    void setTheme(const Theme &theme, const QColor &surface);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    QColor m_fill;
};

} // namespace tessaly
