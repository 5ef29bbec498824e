#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tessaly {

// The collapse button of a section heading: a chevron pointing right while
// the section is collapsed and down while it is open, at 0.67 times the
// font size in a 28 x 28 box that is all hit area, faint (15 %) unless the
// pointer is over the heading (30 %). Reads "Expand section" or "Collapse
// section".
class SectionChevron : public QAbstractButton {
    Q_OBJECT
public:
    explicit SectionChevron(QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    void setHeadingHovered(bool hovered);
    void setStyle(const QColor &color, double fontSize);

    // The opacity the chevron is drawn at.
    double chevronOpacity() const { return m_hovered ? 0.3 : 0.15; }
    // The chevron's rotation in degrees: 0 collapsed, 90 open.
    double rotation() const { return m_collapsed ? 0 : 90; }

    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_collapsed = false;
    bool m_hovered = false;
    QColor m_color;
    double m_fontSize = 15;
};

} // namespace tessaly
