/*
 * Paints a card with a symbol and two lines of text, sized from the rendered font size.
 * sizeHint(), shownURL() and paintEvent() each call layout() anew, so the measured and the drawn
 * geometry agree and no cached value can go stale. A theme or font size change therefore needs
 * only a new geometry request and a repaint.
 */
#include "RemoteMediaPlaceholder.h"

#include "ItemViewContext.h"

#include "documents/PreviewStyle.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

namespace {

constexpr qreal outerPadding = 4; // above and below the card
constexpr qreal cardPadding = 12;
constexpr qreal symbolSpacing = 8;
constexpr qreal lineSpacing = 2;
constexpr qreal cornerRadius = 6;

} // namespace

// Measures of the card's content. textHeight covers both lines and the gap between them,
// cardHeight leaves out the outer padding, and textX counts from the widget's left edge.
struct RemoteMediaPlaceholder::Layout {
    QFont url;
    QFont notice;
    qreal symbolSize = 0;
    qreal textHeight = 0;
    qreal cardHeight = 0;
    qreal textX = 0;
};

RemoteMediaPlaceholder::RemoteMediaPlaceholder(ItemViewContext &context, const QString &url, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_url(url)
{
    setAccessibleName(QStringLiteral("Remote media disabled: ") + url);
    // The height is fixed to the hint, so a font size change has to call updateGeometry() to take
    // effect.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto restyle = [this] {
        updateGeometry();
        update();
    };
    connect(&m_context, &ItemViewContext::themeChanged, this, restyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, restyle);
}

// The width is not used: every value follows from the font size alone.
RemoteMediaPlaceholder::Layout RemoteMediaPlaceholder::layout(int) const
{
    const double s = m_context.renderSettings().renderedFontSize();
    Layout l;
    l.url = TextStyles::font(s);
    l.notice = TextStyles::font(s * 0.67);
    l.symbolSize = s * 1.13;
    l.textHeight = QFontMetricsF(l.url).height() + lineSpacing + QFontMetricsF(l.notice).height();
    // The taller of symbol and text decides. A text height of 31.4 gives 31.4 + 24 = 55.4, rounded
    // up to 56; being whole, it loses nothing when sizeHint() converts 56 + 8 to int.
    l.cardHeight = std::ceil(std::max(l.symbolSize, l.textHeight) + 2 * cardPadding);
    l.textX = cardPadding + l.symbolSize + symbolSpacing;
    return l;
}

QString RemoteMediaPlaceholder::shownURL(int width) const
{
    const Layout l = layout(width);
    // At font size 15 the text starts at 12 + 16.95 + 8 = 36.95, which leaves 251.05 of a width of
    // 300. A widget narrower than its paddings counts as having no room, not a negative one.
    return QFontMetricsF(l.url).elidedText(m_url, Qt::ElideMiddle, std::max<qreal>(0, width - l.textX - cardPadding));
}

QSize RemoteMediaPlaceholder::sizeHint() const
{
    const Layout l = layout(width());
    return QSize(300, int(l.cardHeight + 2 * outerPadding));
}

// No minimum width, so the pane can shrink freely and the address is cut instead.
QSize RemoteMediaPlaceholder::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void RemoteMediaPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = m_context.theme();
    const Layout l = layout(width());
    const QRectF card(0, outerPadding, width(), l.cardHeight);
    QColor fill = theme.color(Theme::secondary);
    fill.setAlphaF(float(fill.alphaF() * 0.08));
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);

    const qreal middle = card.center().y();
    const QColor tertiary = theme.color(Theme::tertiary);
    painter.drawImage(QPointF(card.left() + cardPadding, middle - l.symbolSize / 2),
                      PreviewStyle::symbol(QStringLiteral("globe.badge.chevron.backward"), tertiary, l.symbolSize,
                                           devicePixelRatioF()));
    const QFontMetricsF urlMetrics(l.url);
    qreal y = middle - l.textHeight / 2;
    painter.setFont(l.url);
    painter.setPen(theme.color(Theme::renderedText));
    // drawText() at a point takes the baseline, hence the ascent added to the top of the line.
    painter.drawText(QPointF(l.textX, y + urlMetrics.ascent()), shownURL(width()));
    y += urlMetrics.height() + lineSpacing;
    painter.setFont(l.notice);
    painter.setPen(tertiary);
    painter.drawText(QPointF(l.textX, y + QFontMetricsF(l.notice).ascent()), notice);
}

} // namespace tessaly

#include "moc_RemoteMediaPlaceholder.cpp"
