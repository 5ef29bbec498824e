/*
 * Shows a toolbar while the pointer is in the lowest strip of the host or on the toolbar itself.
 * The event filter turns mouse events into two flags, updateVisibility() turns these into a
 * delayed show or an immediate hide, and setShown() carries it out with or without a fade. m_shown
 * is the state wanted by hovering; suppression overrides what is visible but leaves m_shown up to
 * date, so lifting it restores the right state.
 */
#include "HoverToolbar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace tessaly {

HoverToolbar::HoverToolbar(QWidget &host, QWidget &toolbar)
    : QObject(&host), m_host(host), m_toolbar(toolbar), m_fade(new QPropertyAnimation(this))
{
    // Without tracking, a widget gets mouse moves only while a button is held.
    host.setMouseTracking(true);
    toolbar.setMouseTracking(true);
    m_fade->setPropertyName("opacity");
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The effect is there only while the toolbar fades: a widget under
        // an effect is drawn through an offscreen pixmap.
        m_toolbar.setGraphicsEffect(nullptr);
        if (!m_shown)
            m_toolbar.hide();
    });
    toolbar.hide();
    // On the whole application, because moves over the host's children are delivered to them and
    // not to the host.
    qApp->installEventFilter(this);
}

void HoverToolbar::setSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    m_suppressed = suppressed;
    // Stopping a fade midway doesn't emit finished(), so its effect has to be removed here.
    m_fade->stop();
    m_toolbar.setGraphicsEffect(nullptr);
    if (m_shown && !suppressed)
        Q_EMIT aboutToShow();
    m_toolbar.setVisible(m_shown && !suppressed);
}

void HoverToolbar::showInitially()
{
    setShown(true, false);
    QTimer::singleShot(m_initialDuration, this, [this] {
        // If the pointer is there by now the toolbar stays, and leaving hides it through
        // updateVisibility().
        if (!m_inZone && !m_toolbarHovered)
            setShown(false, true);
    });
}

bool HoverToolbar::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (widget == &m_host || m_host.isAncestorOf(widget)) {
            const auto *move = static_cast<QMouseEvent *>(event);
            // The event's own position is relative to the widget that got it, which may be a
            // child, so the global one is mapped to the host.
            const QPointF position = m_host.mapFromGlobal(move->globalPosition());
            setInHoverZone(position.y() > m_host.height() - zoneHeight);
        }
        break;
    case QEvent::Leave:
        if (widget == &m_host)
            setInHoverZone(false);
        else if (widget == &m_toolbar)
            setToolbarHovered(false);
        break;
    case QEvent::Enter:
        if (widget == &m_toolbar) {
            m_toolbar.setCursor(Qt::ArrowCursor);
            setToolbarHovered(true);
        }
        break;
    default:
        break;
    }
    // The filter only watches: each event still reaches its widget.
    return false;
}

void HoverToolbar::setInHoverZone(bool inZone)
{
    if (inZone == m_inZone)
        return;
    m_inZone = inZone;
    updateVisibility();
}

void HoverToolbar::setToolbarHovered(bool hovered)
{
    m_toolbarHovered = hovered;
    updateVisibility();
}

void HoverToolbar::updateVisibility()
{
    if (m_inZone || m_toolbarHovered) {
        // A wait already running isn't restarted, so the delay counts from the first hover.
        if (m_shown || m_hoverTask)
            return;
        auto *task = new QTimer(this);
        task->setSingleShot(true);
        connect(task, &QTimer::timeout, this, [this] { setShown(true, true); });
        task->start(m_hoverDelay);
        m_hoverTask = task;
        return;
    }
    // Deleting the timer cancels the wait; a finished one is merely cleared.
    delete m_hoverTask.data();
    if (m_shown)
        setShown(false, true);
}

void HoverToolbar::setShown(bool shown, bool animated)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_fade->stop();
    // The new state is recorded and reported, but the widget is left alone until
    // setSuppressed(false) applies it.
    if (m_suppressed) {
        Q_EMIT shownChanged(shown);
        return;
    }
    if (shown) {
        Q_EMIT aboutToShow();
        m_toolbar.show();
        m_toolbar.raise();
    }
    // An unset m_reduceMotion counts as motion allowed.
    if (animated && !(m_reduceMotion && m_reduceMotion())) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_toolbar.graphicsEffect());
        // A fade cut short leaves its effect in place, and the next one goes on from there: a
        // fade-in stopped at 0.4 fades out from 0.4 instead of jumping to 1.
        const double from = effect ? effect->opacity() : (shown ? 0.0 : 1.0);
        if (!effect) {
            effect = new QGraphicsOpacityEffect(&m_toolbar);
            m_toolbar.setGraphicsEffect(effect);
        }
        effect->setOpacity(from);
        m_fade->setTargetObject(effect);
        m_fade->setDuration(int(fadeDuration.count()));
        m_fade->setStartValue(from);
        m_fade->setEndValue(shown ? 1.0 : 0.0);
        // When fading out the toolbar stays visible until the finished handler hides it, so
        // shownChanged comes at the start of the fade, not at its end.
        m_fade->start();
    } else {
        m_toolbar.setGraphicsEffect(nullptr);
        m_toolbar.setVisible(shown);
    }
    Q_EMIT shownChanged(shown);
}

} // namespace tessaly

#include "moc_HoverToolbar.cpp"
