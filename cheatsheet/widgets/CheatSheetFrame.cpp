/*
 * Paints a rounded fill with an optional border, and can cut its children to the same shape.
 * Colours arrive through the constructor or setColours; themed() joins the two, with first colours
 * taken at once and a hook that passes later ones on. The radius stays as constructed, so painting
 * and the mask agree on the shape.
 */
#include "CheatSheetFrame.h"

#include "CheatSheetThemeHook.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace tessaly {

CheatSheetFrame::CheatSheetFrame(const QColor &fill, qreal radius, std::optional<QColor> border, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_border(border)
{
}

CheatSheetFrame *CheatSheetFrame::themed(const CheatSheetStyle &style, qreal radius, CheatSheetStyle::Paint fill,
                                         CheatSheetStyle::Paint border)
{
    auto *frame = new CheatSheetFrame(fill(style), radius, border ? std::optional(border(style)) : std::nullopt);
    // The paints are moved into the hook only after the line above has called them; an empty
    // border paint stays empty and gives no border at each change.
    CheatSheetThemeHook::attach(frame, style, [frame, fill = std::move(fill), border = std::move(border)](
                                                  const CheatSheetStyle &now) {
        frame->setColours(fill(now), border ? std::optional(border(now)) : std::nullopt);
    });
    return frame;
}

void CheatSheetFrame::setColours(const QColor &fill, std::optional<QColor> border)
{
    if (fill == m_fill && border == m_border)
        return;
    m_fill = fill;
    m_border = border;
    update();
}

void CheatSheetFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    if (m_border) {
        // Half the line width in, so the whole border lies inside the edge.
        QPen pen(*m_border, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // On a frame 100 pixels wide the pen's centre runs from 0.5 to 99.5, so the stroke covers
        // 0 to 1 and 99 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }
}

} // namespace tessaly

namespace tessaly {

void CheatSheetFrame::setClipsChildren(bool clips)
{
    // The mask itself is built in resizeEvent, so clipping is best turned on before the frame is
    // laid out.
    m_clips = clips;
    if (!clips)
        clearMask();
    update();
}

void CheatSheetFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_clips)
        return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace tessaly

#include "moc_CheatSheetFrame.cpp"
