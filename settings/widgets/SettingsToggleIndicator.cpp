/*
 * Paints a small round state mark on a button that is not checkable, so a click only emits
 * clicked() and m_on changes through setOn() alone. setOn() keeps the state, the help texts and
 * the picture in step.
 */
#include "SettingsToggleIndicator.h"

#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"

#include "TessalyCore/SystemColors.h"

#include <QPainter>

namespace tessaly {

SettingsToggleIndicator::SettingsToggleIndicator(QString helpEnabled, QString helpDisabled, QWidget *parent)
    : QAbstractButton(parent)
    , m_helpEnabled(std::move(helpEnabled))
    , m_helpDisabled(std::move(helpDisabled))
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::apply(this);
    // m_on already starts true, but this call is still needed to set the first tooltip and
    // accessible name. For the same reason setOn() has no early return for an unchanged value.
    setOn(true);
}

void SettingsToggleIndicator::setOn(bool on)
{
    m_on = on;
    const QString &help = on ? m_helpEnabled : m_helpDisabled;
    setToolTip(help);
    setAccessibleName(help);
    update();
}

void SettingsToggleIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // No theme is passed in, so the window colour's lightness picks the light or dark variant of
    // the system colours.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    const QColor green = TextStyles::toQColor(SystemColors::color(SystemColors::green, dark));
    const QColor red = TextStyles::toQColor(SystemColors::color(SystemColors::red, dark));
    const qreal stroke = 1.5;
    const QRectF circle((side - dot) / 2.0, (side - dot) / 2.0, dot, dot);
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(circle);
    }
    // The ring lies inside the dot's bounds.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_on ? green : red, stroke));
    // Moving the path in by half the stroke, 0.75, gives a 12.5-pixel path whose outer edge is 14
    // pixels across, the same as the filled dot.
    p.drawEllipse(circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
}

} // namespace tessaly

#include "moc_SettingsToggleIndicator.cpp"
