#include "ToolbarPill.h"

#include "chrome/Materials.h"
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
    m_fill = Materials::ultraThin(theme);
    update();
}

void ToolbarPill::setTheme(const Theme &theme, const QColor &surface)
{
    m_fill = Materials::ultraThin(theme, surface);
    update();
}

void ToolbarPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    const QRectF capsule(rect());
    const qreal radius = std::min(capsule.width(), capsule.height()) / 2;
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace tessaly

#include "moc_ToolbarPill.cpp"
