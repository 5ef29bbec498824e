#include "HoverToolbar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace tessaly {

HoverToolbar::HoverToolbar(QWidget *pane, QWidget *toolbar, std::function<void()> layoutOverlays)
    : QObject(pane)
    , m_pane(pane)
    , m_toolbar(toolbar)
    , m_layoutOverlays(std::move(layoutOverlays))
    , m_fade(new QPropertyAnimation(this))
{
    m_toolbar->setMouseTracking(true);
    m_fade->setPropertyName("opacity");
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The effect is there only while the toolbar fades: a widget under
        // an effect is drawn through an offscreen pixmap.
        m_toolbar->setGraphicsEffect(nullptr);
        if (!m_shown)
            m_toolbar->hide();
    });
    m_toolbar->hide();
    qApp->installEventFilter(this);
}

bool HoverToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (widget == m_pane || m_pane->isAncestorOf(widget)) {
            const auto *move = static_cast<QMouseEvent *>(event);
            const QPointF position = m_pane->mapFromGlobal(move->globalPosition());
            setInHoverZone(position.y() > m_pane->height() - hoverZoneHeight);
        }
        break;
    case QEvent::Leave:
        if (widget == m_pane)
            setInHoverZone(false);
        else if (widget == m_toolbar)
            setToolbarHovered(false);
        break;
    case QEvent::Enter:
        if (widget == m_toolbar) {
            m_toolbar->setCursor(Qt::ArrowCursor);
            setToolbarHovered(true);
        }
        break;
    default:
        break;
    }
    return false;
}

void HoverToolbar::setInHoverZone(bool inZone)
{
    if (inZone == m_inHoverZone)
        return;
    m_inHoverZone = inZone;
    updateVisibility();
}

void HoverToolbar::setToolbarHovered(bool hovered)
{
    m_toolbarHovered = hovered;
    updateVisibility();
}

void HoverToolbar::updateVisibility()
{
    if (m_inHoverZone || m_toolbarHovered) {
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
    if (shown) {
        if (m_layoutOverlays)
            m_layoutOverlays();
        m_toolbar->show();
    }
    if (animated && !(m_reduceMotion && m_reduceMotion())) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_toolbar->graphicsEffect());
        const double from = effect ? effect->opacity() : (shown ? 0.0 : 1.0);
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_toolbar);
            m_toolbar->setGraphicsEffect(effect);
        }
        effect->setOpacity(from);
        m_fade->setTargetObject(effect);
        m_fade->setDuration(int(fadeDuration.count()));
        m_fade->setStartValue(from);
        m_fade->setEndValue(shown ? 1.0 : 0.0);
        m_fade->start();
    } else {
        m_toolbar->setGraphicsEffect(nullptr);
        m_toolbar->setVisible(shown);
    }
    Q_EMIT shownChanged(shown);
}

} // namespace tessaly
