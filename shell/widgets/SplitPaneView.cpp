/*
 * Lays out two pane slots side by side from the pane settings and animates one of them in or out
 * together with the top-level window. Settings drive everything: a toggle writes them, and the
 * handler connected in the constructor re-reads them into m_visibility, then refreshes the minimum
 * size and the layout. During a toggle, m_animating and one locked width change how relayout()
 * divides the row, so each resize of the window by the animation is laid out around the pane that
 * keeps its width. finishToggle() must follow every started toggle, since it alone clears the
 * locks and the animating state.
 */
#include "SplitPaneView.h"

#include "chrome/AnimatedValue.h"
#include "platform/Settings.h"
#include "shell/widgets/PaneSlot.h"
#include "themes/Theme.h"

#include <QLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace tessaly {

SplitPaneView::SplitPaneView(Settings &settings, QWidget *parent)
    : QWidget(parent), m_settings(&settings), m_left(new PaneSlot(this)), m_rendered(new PaneSlot(this)),
      m_visibility(PaneToggle::visibility(settings))
{
    connect(&settings, &Settings::changed, this, [this](const QString &key) {
        if (key != PaneToggle::showRenderedPaneKey && key != PaneToggle::showTextPaneKey)
            return;
        m_visibility = PaneToggle::visibility(*m_settings);
        updateMinimumSize();
        relayout();
    });
    setTheme(Theme::named(QString()));
    updateMinimumSize();
    relayout();
}

void SplitPaneView::setLeftPane(QWidget *pane)
{
    m_left->setContent(pane);
}

QWidget *SplitPaneView::leftPane() const
{
    return m_left->content();
}

void SplitPaneView::setRenderedPane(QWidget *pane)
{
    m_rendered->setContent(pane);
}

QWidget *SplitPaneView::renderedPane() const
{
    return m_rendered->content();
}

void SplitPaneView::setTheme(const Theme &theme)
{
    m_windowBackground = theme.color(Theme::windowBackground);
    // paintEvent() fills with this colour, and a translucent one would blend with what lies
    // beneath instead of covering it.
    m_windowBackground.setAlpha(255);
    m_rendered->setBackground(theme.color(Theme::renderedBackground));
    update();
}

void SplitPaneView::toggleRenderedPaneAnimated()
{
    toggle(PaneToggle::Pane::rendered);
}

void SplitPaneView::toggleTextPaneAnimated()
{
    toggle(PaneToggle::Pane::text);
}

QRect SplitPaneView::leftGeometry() const
{
    // isVisibleTo() tells whether the slot would show if this view did, so the answer also holds
    // before the window is on screen.
    return m_left->isVisibleTo(this) ? m_left->geometry() : QRect();
}

QRect SplitPaneView::renderedGeometry() const
{
    return m_rendered->isVisibleTo(this) ? m_rendered->geometry() : QRect();
}

void SplitPaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_windowBackground);
}

void SplitPaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SplitPaneView::toggle(PaneToggle::Pane pane)
{
    // m_settings is a QPointer and becomes null once the settings object is destroyed.
    if (m_animating || !m_settings)
        return;
    QWidget *top = window();
    if (!top->isVisible()) {
        // Nothing to animate: only the setting changes.
        PaneToggle::flip(pane, *m_settings);
        return;
    }
    const QRect frame = top->geometry();
    std::optional<double> screenLeft;
    if (QScreen *screen = top->screen())
        screenLeft = screen->availableGeometry().left();
    const auto plan = PaneToggle::plan(pane, frame, m_visibility, PaneToggle::widths(*m_settings), screenLeft);
    if (!plan)
        return;

    m_settings->setNumber(plan->storedKey, plan->storedWidth);
    (pane == PaneToggle::Pane::rendered ? m_lockedLeftWidth : m_lockedRenderedWidth) = plan->lockedWidth;
    // The lock on the other pane's width is already set here, and the minimum width is lifted
    // before the visibility is stored or the window resized, so any layout these cause already
    // follows the toggle's rules.
    setAnimating(true);
    PaneSlot *side = slotOf(pane);
    if (!plan->hiding) {
        // The pane appears empty at its shifted place, then fades in.
        side->setContentOpacity(0.0);
        side->setContentOffset(plan->hiddenOffset);
        // A pane being shown is stored as visible now, so that it has a place while it fades in. A
        // pane being hidden is stored only at the end, or it would vanish before its fade.
        PaneToggle::store(*m_settings, PaneToggle::withPane(m_visibility, pane, true));
    }
    relayout();

    const QRect target = plan->targetFrame.toRect();
    if (!m_animationsEnabled) {
        top->setGeometry(target);
        if (plan->hiding)
            PaneToggle::store(*m_settings, PaneToggle::withPane(m_visibility, pane, false));
        finishToggle(pane);
        return;
    }

    // Not owned by the view: a toggle runs to its end even when the view
    // or the window goes away meanwhile; the guards below notice.
    auto *group = new QParallelAnimationGroup;
    auto *frameAnimation = new QPropertyAnimation(top, "geometry", group);
    frameAnimation->setStartValue(frame);
    frameAnimation->setEndValue(target);
    auto *contentAnimation = new QVariantAnimation(group);
    contentAnimation->setStartValue(0.0);
    contentAnimation->setEndValue(1.0);
    for (QVariantAnimation *animation : {static_cast<QVariantAnimation *>(frameAnimation), contentAnimation}) {
        animation->setDuration(toggleMs);
        animation->setEasingCurve(AnimatedValue::easeInOut());
        group->addAnimation(animation);
    }
    const QPointer<SplitPaneView> self(this);
    const QPointer<PaneSlot> guardedSide(side);
    const bool hiding = plan->hiding;
    const double hiddenOffset = plan->hiddenOffset;
    connect(contentAnimation, &QVariantAnimation::valueChanged, group,
            [guardedSide, hiding, hiddenOffset](const QVariant &value) {
                if (!guardedSide)
                    return;
                // The share of the pane that is shown: when hiding, a value of 0.25 gives opacity
                // 0.75 and a quarter of hiddenOffset; when showing, it gives opacity 0.25 and
                // three quarters of it.
                const double shown = hiding ? 1.0 - value.toDouble() : value.toDouble();
                guardedSide->setContentOpacity(shown);
                guardedSide->setContentOffset((1.0 - shown) * hiddenOffset);
            });
    const QPointer<Settings> settings(m_settings);
    connect(group, &QAbstractAnimation::finished, group, [self, settings, pane, hiding] {
        // The visibility is read again rather than taken from the start of the toggle, so a change
        // to the other pane's setting made meanwhile is kept.
        if (hiding && settings)
            PaneToggle::store(*settings, PaneToggle::withPane(PaneToggle::visibility(*settings), pane, false));
        if (self)
            self->finishToggle(pane);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SplitPaneView::finishToggle(PaneToggle::Pane pane)
{
    // The locks go before setAnimating(), whose signal reaches listeners ahead of the final
    // relayout().
    m_lockedLeftWidth.reset();
    m_lockedRenderedWidth.reset();
    PaneSlot *side = slotOf(pane);
    side->setContentOpacity(1.0);
    side->setContentOffset(0.0);
    setAnimating(false);
    relayout();
}

void SplitPaneView::setAnimating(bool animating)
{
    if (animating == m_animating)
        return;
    m_animating = animating;
    updateMinimumSize();
    Q_EMIT animatingChanged(animating);
}

PaneSlot *SplitPaneView::slotOf(PaneToggle::Pane pane) const
{
    return pane == PaneToggle::Pane::rendered ? m_rendered : m_left;
}

void SplitPaneView::relayout()
{
    // With no lock and both panes shown, a row of 901 gives 450 to the left and 451 to the
    // rendered pane. With the rendered pane locked at 500, a row of 700 leaves 200 to the left.
    const int row = width();
    const int height = this->height();
    const bool lifted = m_animating;

    int left = 0;
    if (m_visibility.text) {
        if (m_lockedLeftWidth)
            left = int(std::lround(*m_lockedLeftWidth));
        else if (m_lockedRenderedWidth)
            left = std::max(0, row - int(std::lround(*m_lockedRenderedWidth)));
        else
            left = m_visibility.rendered ? row / 2 : row;
        // Outside a toggle the floor wins over the row: at a width of 500 both panes get 300, and
        // the rendered one reaches past the view's edge.
        if (!lifted)
            left = std::max(left, minimumPaneWidth);
    }
    m_left->setGeometry(0, 0, left, height);
    // The left width can be 0 during a toggle even though the setting shows the pane, so
    // visibility follows the width here.
    m_left->setVisible(left > 0);

    if (m_visibility.rendered) {
        int rendered = m_lockedRenderedWidth ? int(std::lround(*m_lockedRenderedWidth)) : std::max(0, row - left);
        if (!lifted)
            rendered = std::max(rendered, minimumPaneWidth);
        m_rendered->setGeometry(left, 0, rendered, height);
    }
    m_rendered->setVisible(m_visibility.rendered);
}

void SplitPaneView::setHeightAbove(int height)
{
    if (height == m_heightAbove)
        return;
    m_heightAbove = height;
    updateMinimumSize();
}

void SplitPaneView::updateMinimumSize()
{
    const bool both = m_visibility.rendered && m_visibility.text;
    // With neither pane shown, the width of one pane is still required.
    const int minimumWidth = m_animating ? 0 : (both ? 2 : 1) * minimumPaneWidth;
    // With 30 pixels above the panes, 370 remain of the 400; a strip taller than 400 gives 0,
    // never a negative minimum.
    setMinimumSize(minimumWidth, std::max(0, minimumHeight - m_heightAbove));
    // The window takes its minimum from its layouts; it must follow now,
    // not at the next layout pass, or it would stop the window shrinking.
    for (QWidget *outer = parentWidget(); outer; outer = outer->parentWidget()) {
        if (outer->layout())
            outer->layout()->activate();
    }
}

} // namespace tessaly

#include "moc_SplitPaneView.cpp"
