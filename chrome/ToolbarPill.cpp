/*
 * Lays out a row of widgets on a capsule whose fill and edge are worked out once per setTheme()
 * call and kept for paintEvent().
 */
#include "ToolbarPill.h"

#include "chrome/Materials.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessaly {

ToolbarPill::ToolbarPill(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_row->setSpacing(0);
    setTheme(Theme::named(QString()));
}

void ToolbarPill::setTheme(const Theme &theme)
{
    setTheme(theme, theme.color(Theme::editorBackground));
}

void ToolbarPill::setTheme(const Theme &theme, const QColor &surface)
{
    QColor below = surface;
    // The surface counts as solid, so that the fill and the edge's contrast are computed against
    // one definite colour.
    below.setAlpha(255);
    m_fill = TextStyles::over(Materials::ultraThin(theme, below), below);
    m_edge = TextStyles::readableOn(theme.color(Theme::secondary), below, 3.0);
    update();
}

void ToolbarPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_edge, 1));
    painter.setBrush(m_fill);
    // The line's middle half a pixel in: it covers the outermost pixels.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the shorter side keeps the ends round even when the pill is narrower than tall: 100 x
    // 36 gives a 99 x 35 capsule and radius 17.5.
    const qreal radius = std::min(capsule.width(), capsule.height()) / 2;
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace tessaly

#include "moc_ToolbarPill.cpp"
