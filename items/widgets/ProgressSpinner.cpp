/*
 * Animates the ticks with a timer that moves m_step round modulo the tick count and repaints. The
 * timer runs between the show and hide events. All drawing is in the static paint(), which takes
 * the step as an argument, so another widget can drive it with its own counter.
 */
#include "ProgressSpinner.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace tessaly {

ProgressSpinner::ProgressSpinner(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_color(palette().color(QPalette::WindowText))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(stepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % ticks;
        update();
    });
    setAccessibleName(tr("Loading"));
}

void ProgressSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

bool ProgressSpinner::isSpinning() const { return m_timer->isActive(); }

QSize ProgressSpinner::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 15.2 asks for 16.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void ProgressSpinner::paint(QPainter &painter, QPointF centre, qreal size, const QColor &color, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < ticks; ++i) {
        QColor tick = color;
        // Opacity falls from full to a quarter going back from the brightest tick. At step 3, tick
        // 2 gives (2 + 8 - 3) % 8 = 7, full, and tick 3 gives 0, a quarter. Adding ticks keeps the
        // left side of % from going negative.
        tick.setAlphaF(float(color.alphaF() * (0.25 + 0.75 * double((i + ticks - step) % ticks) / (ticks - 1))));
        painter.setPen(QPen(tick, std::max<qreal>(1.6, size * 0.1), Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * M_PI * i / ticks;
        // Tick 0 points straight up; y grows downwards, so the negated cosine makes the ticks run
        // clockwise.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * size * 0.22, centre + direction * size * 0.45);
    }
    painter.restore();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), m_size, m_color, m_step);
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace tessaly

#include "moc_ProgressSpinner.cpp"
