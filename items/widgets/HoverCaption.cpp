/*
 * Keeps the hover state and opacity of a caption that its host lays out and draws. setHovered()
 * starts the animation, every opacity change repaints the host, and paint() mixes the current
 * opacity into the colour it is given.
 */
#include "HoverCaption.h"

#include "chrome/AnimatedValue.h"
#include "chrome/DrawnText.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tessaly {

namespace {

constexpr int captionSpacing = 2;
constexpr int fadeMs = 150;

} // namespace

HoverCaption::HoverCaption(QWidget *host, std::function<QFont()> font)
    : QObject(host)
    , m_host(host)
    , m_font(std::move(font))
    , m_opacity(new AnimatedValue(0, this))
{
    connect(m_opacity, &AnimatedValue::valueChanged, host, qOverload<>(&QWidget::update));
}

bool HoverCaption::setHovered(bool hovered)
{
    // The state is stored even without a text, but false is returned then, since height() stays 0
    // either way.
    if (hovered == m_hovered)
        return false;
    m_hovered = hovered;
    if (!m_text)
        return false;
    // A hidden host gets a duration of 0, as nobody would see the fade.
    m_opacity->animateTo(hovered ? 1.0 : 0.0, m_host->isVisible() ? fadeMs : 0, AnimatedValue::easeInOut());
    return true;
}

int HoverCaption::height() const
{
    // Rounded up so that the line is not cut: a font height of 16.2 gives 17 + 2 = 19.
    return isShown() ? int(std::ceil(QFontMetricsF(m_font()).height())) + captionSpacing : 0;
}

void HoverCaption::paint(QPainter &painter, const QColor &color, int top) const
{
    if (!isShown())
        return;
    const QFont font = m_font();
    const QFontMetricsF metrics(font);
    QColor faded = color;
    // Scales the colour's own alpha instead of replacing it: 0.8 halfway through the fade gives
    // 0.4.
    faded.setAlphaF(float(color.alphaF() * m_opacity->value()));
    painter.setPen(faded);
    const QRectF line(0, top, m_host->width(), metrics.height());
    DrawnText::drawLine(&painter, line, *m_text, font, Qt::AlignHCenter | Qt::AlignTop, line, Qt::ElideMiddle);
}

} // namespace tessaly

#include "moc_HoverCaption.cpp"
