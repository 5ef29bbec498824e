/*
 * Draws one symbol centred in a fixed square button. The setters store a value and request a
 * repaint, and paintEvent() combines them, rendering the symbol anew each time, so they can be
 * called in whatever order.
 */
#include "SymbolButton.h"

#include "chrome/PlainToolTip.h"
#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"

#include <QPainter>

namespace tessaly {

SymbolButton::SymbolButton(int side, qreal symbolSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_side(side)
    , m_symbolSize(symbolSize)
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::apply(this);
}

void SymbolButton::setSymbol(const QString &name, double opacity)
{
    m_symbol = name;
    m_opacity = opacity;
    update();
}

void SymbolButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SymbolButton::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    update();
}

void SymbolButton::setHelp(const QString &help)
{
    // Helps name a callout or a content type the user named.
    setToolTip(PlainToolTip::text(help));
    setAccessibleName(help);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The two opacities multiply: a symbol set at 0.5 is drawn at 0.175 while dimmed.
    p.setOpacity(m_opacity * (m_dimmed ? 0.35 : 1.0));
    // Until setColor() supplies a valid colour, the symbol follows the palette's text colour.
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    const QImage image = PreviewStyle::symbol(m_symbol, color, m_symbolSize, devicePixelRatioF());
    const QSizeF size = image.deviceIndependentSize();
    p.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), image);
}

} // namespace tessaly

#include "moc_SymbolButton.cpp"
