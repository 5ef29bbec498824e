/*
 * Shows a task's state through its glyph, text colour, strike-through and row opacity. refresh
 * sets all of these from m_item: the first time it puts the opacity in place at once, later a
 * change of the completed state fades it there. m_shownCompleted holds the state last shown, empty
 * before the first drawing, and so tells the two cases apart.
 */
#include "TaskItemView.h"

#include "ItemAccessibility.h"
#include "ItemGlyph.h"
#include "ItemViewContext.h"
#include "LinkifiedTextView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace tessaly {

TaskItemView::TaskItemView(ItemViewContext &context, QWidget *parent)
    : LineItemView(context, parent)
    , m_glyph(new ItemGlyph(this))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    makeRow(m_glyph, QMargins(0, 4, 0, 4));
    m_opacity->setOpacity(1.0);
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect draws the row through an offscreen picture: only while it
    // is not fully opaque.
    connect(m_fade, &QPropertyAnimation::finished, this,
            [this] { m_opacity->setEnabled(m_opacity->opacity() < 1.0); });
}

void TaskItemView::setItem(const NoteItem &item)
{
    if (takeItem(item))
        refresh();
}

double TaskItemView::restingOpacity() const
{
    return m_item.isCompleted ? completedOpacity : 1.0;
}

void TaskItemView::refresh()
{
    const Theme &theme = m_context.theme();
    const bool done = m_item.isCompleted;
    m_glyph->setSymbol(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), fontSize() * 0.8);
    m_glyph->setColor(theme.color(done ? Theme::completionSuccess : Theme::task));
    m_glyph->setLineHeight(lineHeight());

    LinkifiedTextView::Source source = LinkifiedTextView::Source::forItem(m_item, ItemType::task);
    if (done)
        source.foregroundColor = theme.color(Theme::secondary);
    source.isStrikethrough = done;
    m_text->setSource(source);
    fitRow();

    setAccessibleName(QStringLiteral("Task: ") + m_item.content);
    ItemAccessibility::setValue(this, done ? QStringLiteral("Completed") : QStringLiteral("Pending"));

    const double target = restingOpacity();
    if (!m_shownCompleted) {
        // First drawing: no animation.
        m_opacity->setOpacity(target);
        m_opacity->setEnabled(target < 1.0);
    } else if (*m_shownCompleted != done) {
        // Stopping does not emit finished, so the effect is not switched by it. The new fade sets
        // out from the opacity reached so far: a row reopened at 0.7 on its way to 0.45 goes from
        // 0.7 up to 1.
        m_fade->stop();
        // The effect is off while a row rests fully opaque, and without it the fade would not
        // show.
        m_opacity->setEnabled(true);
        m_fade->setStartValue(m_opacity->opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    }
    // A refresh with the same state takes neither branch above and leaves a running fade alone.
    m_shownCompleted = done;
}

} // namespace tessaly

#include "moc_TaskItemView.cpp"
