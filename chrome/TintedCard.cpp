/*
 * Paints a flat button, showing either a tinted icon or its text, whose state is expressed as
 * opacity. setActive() and the Enter and Leave events update the flags, restingOpacity() turns
 * those into a target, and the AnimatedValue holds the opacity drawn, its valueChanged signal
 * asking for a repaint. toolbarButton() builds the icon variant from an SVG resource. paintEvent()
 * takes the colour from the palette's lightness, so only the icon's shape matters.
 */
#include "TintedCard.h"

#include "chrome/AnimatedValue.h"
#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace tessaly {

TintedCard::TintedCard(QSize size, QWidget *parent)
    : QAbstractButton(parent), m_opacity(new AnimatedValue(restingOpacity(false, false), this))
{
    setFixedSize(size);
    connect(m_opacity, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

TintedCard *TintedCard::toolbarButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *card = new TintedCard(QSize(28, 24), parent);
    card->setObjectName(symbol);
    // Drawn at twice the size so that the symbol stays sharp on dense
    // screens; the card tints the shape.
    QSvgRenderer renderer(QStringLiteral(":/toolbar/%1.svg").arg(symbol));
    // 28 pixels at a ratio of 2 make 14 logical pixels, the icon size set below.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting has to end before the pixmap is altered and copied into the icon.
    painter.end();
    pixmap.setDevicePixelRatio(2.0);
    card->setIcon(QIcon(pixmap));
    card->setIconSize(QSize(14, 14));
    card->setFocusPolicy(Qt::NoFocus);
    if (!help.isEmpty()) {
        card->setToolTip(help);
        card->setAccessibleName(help);
    }
    PointingHandCursor::apply(card);
    return card;
}

void TintedCard::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_opacity->setValue(restingOpacity(m_active, m_hovered));
}

void TintedCard::setDimForeground(bool dim)
{
    if (dim == m_dimForeground)
        return;
    m_dimForeground = dim;
    update();
}

double TintedCard::restingOpacity(bool active, bool hovered)
{
    // Active wins over hover, so an active card rests at 1.0 whether or not the pointer is on it.
    if (active)
        return 1.0;
    return hovered ? 0.8 : 0.4;
}

double TintedCard::contentOpacity() const
{
    return m_opacity->value();
}

QSize TintedCard::sizeHint() const
{
    return size();
}

bool TintedCard::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        setHovered(true);
    else if (event->type() == QEvent::Leave)
        setHovered(false);
    return QAbstractButton::event(event);
}

void TintedCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    // Recorded even while active, when the target stays 1.0, so that deactivating under the
    // pointer settles at 0.8 instead of 0.4.
    m_hovered = hovered;
    m_opacity->animateTo(restingOpacity(m_active, m_hovered), hoverFadeMs, AnimatedValue::easeInOut());
}

void TintedCard::paintEvent(QPaintEvent *)
{
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor foreground =
        m_dimForeground ? TextStyles::hierarchicalSecondary(dark) : TextStyles::primaryText(dark);
    QPainter painter(this);
    painter.setOpacity(m_opacity->value());
    if (!icon().isNull()) {
        // Symbols are templates: their shape in the foreground colour.
        const qreal ratio = devicePixelRatioF();
        QImage symbol = icon().pixmap(iconSize(), ratio).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&symbol);
            // SourceIn keeps the symbol's alpha and replaces its colour.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(symbol.rect(), foreground);
        }
        // Back from device to logical pixels: an image 28 pixels wide at ratio 2 is drawn 14 wide,
        // at x = (28 - 14) / 2 = 7 in a toolbar card.
        const QSizeF drawn = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
        painter.drawImage(target, symbol);
        return;
    }
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tessaly

#include "moc_TintedCard.cpp"
