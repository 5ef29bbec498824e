/*
 * Draws the collapse button of a heading from one right-pointing symbol, turned by rotation() for
 * the open state. The setters store the state and ask for a repaint, in which paintEvent() reads
 * all of it again.
 */
#include "SectionChevron.h"

#include "documents/PreviewStyle.h"

#include <QPainter>

namespace tessaly {

SectionChevron::SectionChevron(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(28, 28);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setCollapsed(false);
}

void SectionChevron::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    const QString label = collapsed ? QStringLiteral("Expand section") : QStringLiteral("Collapse section");
    setAccessibleName(label);
    setToolTip(label);
    update();
}

void SectionChevron::setHeadingHovered(bool hovered)
{
    m_hovered = hovered;
    update();
}

void SectionChevron::setStyle(const QColor &color, double fontSize)
{
    m_color = color;
    m_fontSize = fontSize;
    update();
}

void SectionChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(chevronOpacity());
    const qreal side = m_fontSize * 0.67;
    const QImage image = PreviewStyle::symbol(QStringLiteral("chevron.right"), m_color, side, devicePixelRatioF());
    // The origin moves to the middle first, so the symbol turns about its own centre: at font size
    // 15 its side is 10.05, drawn from -5.025 to 5.025.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(rotation());
    painter.drawImage(QPointF(-side / 2, -side / 2), image);
}

} // namespace tessaly

#include "moc_SectionChevron.cpp"
