/*
 * Shows a symbol followed by one line of text, both sized from the rendered font size and centred
 * vertically. sizeHint asks for room for the whole text, and paintEvent shortens the text when the
 * layout gives less. Both compute the symbol size, spacing and font in the same way and have to
 * stay in step.
 */
#include "MediaFailureLabel.h"

#include "ItemViewContext.h"

#include "documents/PreviewStyle.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QPainter>

#include <cmath>

namespace tessaly {

namespace {

constexpr qreal spacing = 6;

} // namespace

MediaFailureLabel::MediaFailureLabel(ItemViewContext &context, const QString &symbol, const QString &text,
                                     QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_symbol(symbol)
    , m_text(text)
{
    // The accessible name holds the whole text even when the painted one is elided.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto restyle = [this] {
        // The font size feeds sizeHint, so the layout has to ask again; a repaint alone would keep
        // the old height.
        updateGeometry();
        update();
    };
    connect(&m_context, &ItemViewContext::themeChanged, this, restyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, restyle);
}

QFont MediaFailureLabel::textFont() const { return TextStyles::font(m_context.renderSettings().renderedFontSize()); }

QSize MediaFailureLabel::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const qreal symbolSize = m_context.renderSettings().renderedFontSize();
    // Rounded up so that a fraction of a pixel doesn't elide the text: 14 + 6 + 120.3 gives a
    // width of 141.
    return QSize(int(std::ceil(symbolSize + spacing + metrics.horizontalAdvance(m_text))),
                 int(std::ceil(std::max(symbolSize, metrics.height()))));
}

// A minimum width of zero lets the layout make the label narrower than its text.
QSize MediaFailureLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void MediaFailureLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = m_context.theme().color(Theme::secondary);
    const qreal symbolSize = m_context.renderSettings().renderedFontSize();
    const qreal middle = height() / 2.0;
    painter.drawImage(QPointF(0, middle - symbolSize / 2),
                      PreviewStyle::symbol(m_symbol, color, symbolSize, devicePixelRatioF()));
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    const qreal x = symbolSize + spacing;
    // drawText takes the baseline, not the top: in a height of 20, with a line height of 16 and an
    // ascent of 12, it is 10 - 8 + 12 = 14. The available width is held at zero or more for a view
    // narrower than the symbol.
    painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()),
                     metrics.elidedText(m_text, Qt::ElideRight, std::max<qreal>(0, width() - x)));
}

} // namespace tessaly

#include "moc_MediaFailureLabel.cpp"
