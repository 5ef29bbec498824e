/*
 * Paints a coloured circle and, on request, a symbol built from straight strokes. The setters only
 * store a state and ask for a repaint when it changes; paintEvent() reads the states and derives
 * each measure from the widget's width.
 */
#include "TrafficLightButton.h"

#include "TessalyCore/SystemColors.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaly {

TrafficLightButton::TrafficLightButton(Symbol symbol, QWidget *parent) : QAbstractButton(parent), m_symbol(symbol)
{
    setFixedSize(diameter, diameter);
    // The desktop's window buttons never take the keyboard focus either.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label(symbol));
    setToolTip(label(symbol));
}

QString TrafficLightButton::label(Symbol symbol)
{
    switch (symbol) {
    case Symbol::close:
        return QStringLiteral("Close");
    case Symbol::minimize:
        return QStringLiteral("Minimize");
    case Symbol::zoom:
        return QStringLiteral("Zoom");
    }
    return {};
}

void TrafficLightButton::setShowsSymbol(bool shows)
{
    if (shows == m_showsSymbol)
        return;
    m_showsSymbol = shows;
    update();
}

void TrafficLightButton::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    update();
}

QSize TrafficLightButton::sizeHint() const
{
    return {diameter, diameter};
}

void TrafficLightButton::paintEvent(QPaintEvent *)
{
    // Indexed by the enum's value, so the order must stay that of Symbol: close, minimize, zoom.
    static constexpr SystemColors::Name colours[] = {SystemColors::red, SystemColors::yellow, SystemColors::green};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(TextStyles::toQColor(SystemColors::color(colours[int(m_symbol)], m_dark)));
    painter.drawEllipse(circle);
    if (!m_showsSymbol)
        return;

    // The symbol as a bold 8-point glyph would show it: strokes about half
    // the circle long, black at half strength.
    QPen pen(QColor::fromRgbF(0, 0, 0, 0.5f));
    // At 12 pixels the stroke is 1.5 wide and an arm, measured from the centre, is 3 long.
    pen.setWidthF(circle.width() / 8.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF c = circle.center();
    const qreal arm = circle.width() * 0.25;
    QPainterPath path;
    switch (m_symbol) {
    case Symbol::close: {
        // A diagonal is longer than its offsets: 3 x 0.85 = 2.55 each way reaches about 3.6 from
        // the centre, where a full 3 would reach about 4.2.
        const qreal d = arm * 0.85;
        path.moveTo(c + QPointF(-d, -d));
        path.lineTo(c + QPointF(d, d));
        path.moveTo(c + QPointF(d, -d));
        path.lineTo(c + QPointF(-d, d));
        break;
    }
    case Symbol::zoom:
        path.moveTo(c + QPointF(0, -arm));
        path.lineTo(c + QPointF(0, arm));
        // The plus is the minus with an upright stroke added, so zoom goes on to draw the
        // horizontal one.
        [[fallthrough]];
    case Symbol::minimize:
        path.moveTo(c + QPointF(-arm, 0));
        path.lineTo(c + QPointF(arm, 0));
        break;
    }
    // The circle's brush is still set, but straight strokes enclose no area, so only the pen
    // shows.
    painter.drawPath(path);
}

} // namespace tessaly

#include "moc_TrafficLightButton.cpp"
