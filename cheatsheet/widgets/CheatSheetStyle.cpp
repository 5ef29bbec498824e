/*
 * Turns the theme and the page's font settings into fonts, rich-text sentences and ready-made
 * labels. The label makers pass a Paint to the theme hook, which colours the widget at once and
 * asks the same Paint again, with a newer style, when the theme changes. Sentences carry their
 * prefix colours inside the HTML, so they have to be generated again for another theme.
 */
#include "CheatSheetStyle.h"

#include "CheatSheetLabel.h"
#include "CheatSheetThemeHook.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include <QLabel>

namespace tessaly {

QString CheatSheetStyle::cssColor(const QColor &color)
{
    // Alpha is written as a fraction with three fixed decimals: red at alpha 128 of 255 gives
    // rgba(255,0,0,0.502).
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

CheatSheetStyle::Paint CheatSheetStyle::paint(Theme::Role role)
{
    return [role](const CheatSheetStyle &style) { return style.color(role); };
}

QColor CheatSheetStyle::kindColor(ItemType type) const
{
    return theme.colorFor(type).value_or(color(Theme::renderedText));
}

QFont CheatSheetStyle::bodyFont(QFont::Weight weight) const
{
    QFont font = TextStyles::font(fontSize, weight);
    // An unknown family falls back through the font database as usual.
    if (!fontFamily.isEmpty())
        font.setFamilies({fontFamily});
    return font;
}

QFont CheatSheetStyle::fixedFont(double size, QFont::Weight weight)
{
    return TextStyles::font(size, weight, true);
}

QString CheatSheetStyle::sentenceHtml(const CheatSheetText &text) const
{
    const QFont prefixFont = fixedFont(fontSize, QFont::Bold);
    // The family name sits between single quotes inside the style attribute, so a quote in the
    // name would end it early and is removed. The size is rounded to whole pixels: 15.5 is written
    // as 16px.
    const QString prefixStyle = QStringLiteral("font-family:'%1'; font-size:%2px; font-weight:700;")
                                    .arg(prefixFont.family().remove(QLatin1Char('\'')))
                                    .arg(qRound(fontSize));
    QString html;
    for (const CheatSheetRun &run : text.runs) {
        const QString escaped = run.text.toHtmlEscaped();
        switch (run.kind) {
        case CheatSheetRun::Kind::text:
            html += escaped;
            break;
        case CheatSheetRun::Kind::prefix:
            html += QStringLiteral("<span style=\"%1 color:%2;\">%3</span>")
                        .arg(prefixStyle, cssColor(kindColor(run.type)), escaped);
            break;
        case CheatSheetRun::Kind::pipe:
            html += QStringLiteral("<span style=\"%1\">%2</span>").arg(prefixStyle, escaped);
            break;
        }
    }
    return html;
}

QLabel *CheatSheetStyle::plainLabel(const QString &text, const QFont &font, const CheatSheetStyle &style, Paint color,
                                    bool wrap)
{
    QLabel *label = wrap ? new CheatSheetLabel : new QLabel;
    // Plain format keeps QLabel from taking text such as <b> for markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    label->setFont(font);
    themeTextColor(label, style, std::move(color));
    return label;
}

void CheatSheetStyle::themeTextColor(QWidget *widget, const CheatSheetStyle &style, Paint color)
{
    // The lambda may hold the bare widget pointer because the hook that owns it is a child of that
    // widget and is deleted with it.
    CheatSheetThemeHook::attach(widget, style, [widget, color = std::move(color)](const CheatSheetStyle &now) {
        setTextColor(widget, color(now));
    });
}

void CheatSheetStyle::setTextColor(QWidget *widget, const QColor &color)
{
    // Changes a copy of the widget's palette, so its other roles stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel *CheatSheetStyle::symbolLabel(const QString &name, const CheatSheetStyle &style, Paint color, double size)
{
    auto *label = new QLabel;
    CheatSheetThemeHook::attach(label, style, [label, name, color = std::move(color), size](const CheatSheetStyle &now) {
        // Read at each run, so a recoloured symbol is drawn for the pixel ratio the label has by
        // then. The label's size is set once, outside the hook.
        const qreal ratio = label->devicePixelRatioF();
        label->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(name, color(now), size, ratio)));
    });
    label->setFixedSize(qRound(size), qRound(size));
    label->setAccessibleName(name);
    return label;
}

} // namespace tessaly
