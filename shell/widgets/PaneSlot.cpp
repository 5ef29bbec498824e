/*
 * Shows one content widget at a time, keeping opacity and offset in the slot rather than in the
 * content. The setters store a value and then reapply it through placeContent() or applyOpacity(),
 * so a widget set later takes on the current values.
 */
#include "PaneSlot.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <cmath>

namespace tessaly {

PaneSlot::PaneSlot(QWidget *parent) : QWidget(parent) {}

void PaneSlot::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    if (m_content) {
        // The widget owns its effect and deletes it here, which nulls m_effect, so applyOpacity()
        // builds a fresh one for the next content.
        if (m_effect)
            m_content->setGraphicsEffect(nullptr);
        m_content->hide();
    }
    m_content = content;
    if (m_content) {
        if (m_content->parentWidget() != this)
            m_content->setParent(this);
        // Placed and faded before show(), so it never appears at a stale position or opacity.
        placeContent();
        applyOpacity();
        m_content->show();
    }
}

void PaneSlot::setContentOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    applyOpacity();
}

void PaneSlot::setContentOffset(double offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeContent();
}

void PaneSlot::setBackground(const QColor &color)
{
    if (color.isValid()) {
        m_background = color;
        // Opaque: the window's own opacity makes the whole window translucent.
        m_background.setAlpha(255);
    } else {
        m_background = QColor();
    }
    update();
}

void PaneSlot::paintEvent(QPaintEvent *)
{
    if (!m_background.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void PaneSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void PaneSlot::placeContent()
{
    // Slides without resizing, in whole pixels: an offset of -12.6 puts the left edge at -13.
    if (m_content)
        m_content->setGeometry(rect().translated(int(std::lround(m_offset)), 0));
}

void PaneSlot::applyOpacity()
{
    if (!m_content)
        return;
    if (m_opacity >= 1.0) {
        // Fully opaque, the pane draws straight to the window instead of
        // through the effect's offscreen copy.
        if (m_effect)
            m_content->setGraphicsEffect(nullptr);
        // The cleared m_effect makes the next fade create another.
        return;
    }
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect;
        m_content->setGraphicsEffect(m_effect);
    }
    m_effect->setOpacity(m_opacity);
}

} // namespace tessaly

#include "moc_PaneSlot.cpp"
