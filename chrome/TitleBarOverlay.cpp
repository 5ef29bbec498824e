/*
 * Fades a capsule of three round buttons in and out through one opacity effect over the whole
 * widget. setVisibleAnimated() switches m_revealed and the mouse handling at once, then the
 * animated value drives applyOpacity() until the fade ends. The event filter on the row turns its
 * Enter and Leave into one hover state shared by the three buttons. Their clicks all arrive in
 * act(), which works on window().
 */
#include "TitleBarOverlay.h"

#include "chrome/AnimatedValue.h"
#include "chrome/Materials.h"
#include "platform/DesktopMotion.h"
#include "themes/Theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace tessaly {

TitleBarOverlay::TitleBarOverlay(const DesktopMotion *motion, QWidget *parent)
    : QWidget(parent), m_motion(motion), m_row(new QWidget(this)), m_effect(new QGraphicsOpacityEffect(this)),
      m_opacity(new AnimatedValue(0.0, this))
{
    setAccessibleName(QStringLiteral("Window buttons"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->addWidget(m_row);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    using Symbol = TrafficLightButton::Symbol;
    // Each symbol's enum value is its index in m_buttons, so this loop must fill all three slots:
    // setTheme() and setGroupHovered() use them without a null check.
    for (Symbol symbol : {Symbol::close, Symbol::minimize, Symbol::zoom}) {
        auto *button = new TrafficLightButton(symbol, m_row);
        row->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &QAbstractButton::clicked, this, [this, symbol] { act(symbol); });
        m_buttons[size_t(symbol)] = button;
    }
    m_row->installEventFilter(this);
    // Taken once the buttons are in the layouts: 3 x 12 + 2 x 8 + 16 = 68 wide, 12 + 12 = 24 high.
    setFixedSize(sizeHint());

    setGraphicsEffect(m_effect);
    connect(m_opacity, &AnimatedValue::valueChanged, this, &TitleBarOverlay::applyOpacity);
    // Applied by hand once, so that the effect starts at 0.0 and not at Qt's default of 0.7.
    applyOpacity(m_opacity->value());
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setTheme(Theme::named(QString()));
}

void TitleBarOverlay::setTheme(const Theme &theme)
{
    m_fill = Materials::bar(theme);
    for (auto *button : m_buttons)
        button->setDark(theme.isDark());
    update();
}

void TitleBarOverlay::setVisibleAnimated(bool visible)
{
    if (visible == m_revealed)
        return;
    m_revealed = visible;
    // Hit testing follows the request at once, not the fade.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    // Cleared here instead of waiting for a Leave event, so that the next reveal does not start
    // with the symbols showing.
    if (!visible)
        setGroupHovered(false);
    const bool instant = m_motion && m_motion->reduceMotion();
    m_opacity->animateTo(visible ? 1.0 : 0.0, instant ? 0 : fadeMs, AnimatedValue::easeInOut());
}

double TitleBarOverlay::opacity() const
{
    return m_opacity->value();
}

TrafficLightButton *TitleBarOverlay::button(TrafficLightButton::Symbol symbol) const
{
    return m_buttons[size_t(symbol)];
}

bool TitleBarOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The row is watched, not the buttons: crossing the gap between two of them stays inside it,
    // so the symbols do not flicker.
    if (watched == m_row) {
        if (event->type() == QEvent::Enter)
            setGroupHovered(true);
        else if (event->type() == QEvent::Leave)
            setGroupHovered(false);
    }
    return QWidget::eventFilter(watched, event);
}

void TitleBarOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    const QRectF capsule(rect());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

void TitleBarOverlay::setGroupHovered(bool hovered)
{
    if (hovered == m_groupHovered)
        return;
    m_groupHovered = hovered;
    for (auto *button : m_buttons)
        button->setShowsSymbol(hovered);
}

void TitleBarOverlay::applyOpacity(double opacity)
{
    m_effect->setOpacity(opacity);
    // Fully opaque, the overlay draws straight to the window instead of
    // through the effect's offscreen copy.
    m_effect->setEnabled(opacity < 1.0);
}

void TitleBarOverlay::act(TrafficLightButton::Symbol symbol)
{
    // Mouse transparency stops only the mouse; a click raised from code, as by click(), is refused
    // here while hidden.
    if (!m_revealed)
        return;
    QWidget *target = window();
    switch (symbol) {
    case TrafficLightButton::Symbol::close:
        target->close();
        break;
    case TrafficLightButton::Symbol::minimize:
        target->showMinimized();
        break;
    case TrafficLightButton::Symbol::zoom:
        if (target->isMaximized())
            target->showNormal();
        else
            target->showMaximized();
        break;
    }
}

} // namespace tessaly

#include "moc_TitleBarOverlay.cpp"
