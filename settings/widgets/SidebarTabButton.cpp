/*
 * Paints a sidebar tab from two animated opacities, one for the icon and one for the rounded fill
 * behind it. Selection and hover only change flags and call animate(), which picks the target
 * opacities from both flags; each animation step then repaints the button. Selection comes from
 * the owner through setSelected(), not from a click, and the colour comes through setColor().
 */
#include "SidebarTabButton.h"

#include "ButtonAccessible.h"

#include "chrome/AnimatedValue.h"
#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {

SidebarTabButton::SidebarTabButton(const QString &title, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_icon(new AnimatedValue(0.4, this))
    , m_fill(new AnimatedValue(0.0, this))
{
    // Before any accessible name is set: the first event caches the interface.
    ButtonAccessible::enable(this);
    setFixedSize(cellWidth, cellHeight);
    setToolTip(title);
    setAccessibleName(title);
    // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setProperty("accessibleSelected", false);
    PointingHandCursor::apply(this);
    for (AnimatedValue *value : {m_icon, m_fill})
        connect(value, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void SidebarTabButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setProperty("accessibleSelected", selected);
    animate();
}

void SidebarTabButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

double SidebarTabButton::iconOpacity() const { return m_icon->value(); }
double SidebarTabButton::fillOpacity() const { return m_fill->value(); }

void SidebarTabButton::animate()
{
    // Changes made while the button is hidden apply at once instead of fading.
    const int duration = isVisible() ? fadeMs : 0;
    // Selection wins over hover: a selected tab stays at 1.0 under the pointer, and one deselected
    // there goes to 0.8, not 0.4.
    m_icon->animateTo(m_selected ? 1.0 : m_hovered ? 0.8 : 0.4, duration, AnimatedValue::easeInOut());
    m_fill->animateTo(m_selected ? 0.1 : 0.0, duration, AnimatedValue::easeInOut());
}

bool SidebarTabButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        animate();
    }
    // Hover events are passed on as well, so the base class still sees every event.
    return QAbstractButton::event(event);
}

void SidebarTabButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the 36 by 32 box in the cell: (56 - 36) / 2 = 10 from the left and (36 - 32) / 2 = 2
    // from the top.
    const QRectF box((cellWidth - 36) / 2.0, (cellHeight - 32) / 2.0, 36, 32);
    if (m_fill->value() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        p.fillPath(path, TextStyles::withOpacity(m_color, m_fill->value()));
    }
    const QImage image =
        PreviewStyle::symbol(m_symbol, TextStyles::withOpacity(m_color, m_icon->value()), 16, devicePixelRatioF());
    // Centring needs logical pixels: an image 32 pixels wide with a device pixel ratio of 2 counts
    // as 16.
    const QSizeF size = image.deviceIndependentSize();
    p.drawImage(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), image);
}

} // namespace tessaly

#include "moc_SidebarTabButton.cpp"
