#include "ThemeSwatchView.h"

#include "ButtonAccessible.h"

#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {
namespace {

constexpr qreal nameSize = 9;

} // namespace

ThemeSwatchView::ThemeSwatchView(const Theme &theme, QWidget *parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    // Before any accessible name is set: the first event caches the interface.
    ButtonAccessible::enable(this);
    setAccessibleName(theme.displayName());
    setToolTip(theme.displayName());
    setProperty("accessibleSelected", false);
    setFocusPolicy(Qt::TabFocus);
    PointingHandCursor::apply(this);
}

int ThemeSwatchView::tileHeight()
{
    return pageHeight + QFontMetrics(TextStyles::font(nameSize)).height() + 8;
}

QColor ThemeSwatchView::stripColor() const
{
    // Opaque: a translucent strip took the colour of the page beneath, which
    // a tile of a light theme on a dark page (or the other way) washed out.
    QColor color = m_theme.color(Theme::editorBackground);
    color.setAlpha(255);
    return color;
}

QColor ThemeSwatchView::nameColor() const
{
    // Text wants 4.5:1. The name is small: its strokes, thinner than a pixel,
    // are drawn lighter than the pen, so the pen aims a little higher.
    return TextStyles::readableOn(m_theme.color(Theme::editorText), stripColor(), 5.5);
}

void ThemeSwatchView::setSelected(bool selected)
{
    m_selected = selected;
    setProperty("accessibleSelected", selected);
    update();
}

void ThemeSwatchView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(0, 0, 0, -1);
    // The shadow: black at 10 %, one pixel down.
    QPainterPath shadow;
    shadow.addRoundedRect(tile.translated(0, 1), 6, 6);
    p.fillPath(shadow, QColor(0, 0, 0, 26));

    QPainterPath clip;
    clip.addRoundedRect(tile, 6, 6);
    p.save();
    p.setClipPath(clip);
    const QColor background = m_theme.color(Theme::editorBackground);
    const QColor text = m_theme.color(Theme::editorText);
    const QRectF page(tile.left(), tile.top(), tile.width(), pageHeight);
    p.fillRect(page, background);
    auto bar = [&](qreal y, qreal width, qreal height, const QColor &color) {
        QPainterPath path;
        path.addRoundedRect(QRectF(page.left() + 8, y, width, height), 1, 1);
        p.fillPath(path, color);
    };
    qreal y = page.top() + 8;
    bar(y, 40, 3, m_theme.color(Theme::heading));
    y += 3 + 3;
    qreal x = page.left() + 8;
    p.setPen(Qt::NoPen);
    for (const Theme::Role role : {Theme::task, Theme::highlight, Theme::question}) {
        p.setBrush(m_theme.color(role));
        p.drawEllipse(QRectF(x, y, 6, 6));
        x += 6 + 4;
    }
    y += 6 + 3;
    bar(y, 50, 2, TextStyles::withOpacity(text, 0.3));
    y += 2 + 3;
    bar(y, 35, 2, TextStyles::withOpacity(text, 0.2));

    const QRectF strip(tile.left(), page.bottom(), tile.width(), tile.bottom() - page.bottom());
    p.fillRect(strip, stripColor());
    const QFont font = TextStyles::font(nameSize);
    p.setFont(font);
    p.setPen(nameColor());
    const QString name = QFontMetrics(font).elidedText(m_theme.displayName(), Qt::ElideRight, int(strip.width()) - 4);
    p.drawText(strip, Qt::AlignCenter, name);
    p.restore();

    if (m_selected) {
        const QColor accent = QApplication::palette().color(QPalette::Highlight);
        QPainterPath ring;
        ring.addRoundedRect(tile.adjusted(1, 1, -1, -1), 5, 5);
        p.strokePath(ring, QPen(accent, 2));
    }
}

} // namespace tessaly

#include "moc_ThemeSwatchView.cpp"
