/*
 * Paints the latest video frame and turns mouse and key input into clicks or closing. A frame from
 * the followed sink is stored and a repaint requested; painting then works from the stored state
 * alone, so frames that arrive before the next paint simply replace each other. Some input acts
 * only when the widget is a window.
 */
#include "VideoFrameView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVideoSink>

namespace tessaly {

VideoFrameView::VideoFrameView(QWidget *parent) : QWidget(parent) { setAccessibleName(tr("Video")); }

void VideoFrameView::follow(QVideoSink &sink)
{
    // With this view as the connection's context, the connection ends when the view is destroyed.
    connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_frame = frame;
        update();
    });
}

void VideoFrameView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void VideoFrameView::setMessage(const QString &message)
{
    m_message = message;
    update();
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.fillRect(bounds, Qt::black);
    // A valid frame wins over the message, which stays stored and shows again if an invalid frame
    // arrives.
    if (m_frame.isValid()) {
        QVideoFrame frame = m_frame;
        QVideoFrame::PaintOptions options;
        options.aspectRatioMode = Qt::KeepAspectRatio;
        options.backgroundColor = Qt::black;
        frame.paint(&painter, bounds, options);
    } else if (!m_message.isEmpty()) {
        painter.setPen(QColor(255, 255, 255, 200));
        // The text keeps 12 pixels from every edge: a view of 320 by 180 leaves it 296 by 156.
        painter.drawText(bounds.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_message);
    }
}

void VideoFrameView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the view, after dragging off it, is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}

void VideoFrameView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    // Inside another widget the double click is accepted but closes nothing.
    if (isWindow())
        close();
}

void VideoFrameView::keyPressEvent(QKeyEvent *event)
{
    if (isWindow() && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessaly

#include "moc_VideoFrameView.cpp"
