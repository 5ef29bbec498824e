/*
 * Turns the runs of a math line into text with format ranges, and supplies the number formatter
 * and fonts that go with it. The formatter is used earlier, when a MathPresentation line is built;
 * attributed then calls styled on that line and adds the base font and colour. Nothing is kept
 * between calls.
 */
#include "MathText.h"

#include "rendered/MathTypography.h"
#include "rendered/TypographyLocale.h"
#include "themes/FontCatalog.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

namespace tessaly {

QString MathText::numberText(double value, bool smartTypography)
{
    return smartTypography ? MathTypography::formatMathNumber(TypographyLocale(QLocale()), value)
                           : MathEvaluator::format(value);
}

// The flag is captured by value, so the returned callable stays valid after this call but keeps
// the setting it was made with.
MathPresentation::NumberText MathText::numberFormat(bool smartTypography)
{
    return [smartTypography](double value) { return numberText(value, smartTypography); };
}

QFont MathText::baseFont(double size)
{
    return FontCatalog::namedFont(FontCatalog::mathFamily, size);
}

QFont MathText::tickerFont()
{
    return TextStyles::font(14, QFont::DemiBold, true);
}

StyledText MathText::styled(const MathPresentation::Line &line, const Theme &theme)
{
    StyledText styled;
    const auto append = [&styled](const QString &text, const QTextCharFormat &format) {
        // An empty piece would only leave a format range of length zero.
        if (text.isEmpty())
            return;
        QTextLayout::FormatRange range;
        // The start is read before the text is appended, which keeps the ranges adjacent and in
        // order: after "2 * " a ticker drawn as "AAPL" gets start 4 and length 4.
        range.start = int(styled.text.size());
        range.length = int(text.size());
        range.format = format;
        styled.formats.append(range);
        styled.text += text;
    };
    for (const MathPresentation::Run &run : line.runs) {
        QColor color = theme.color(run.role);
        // The run's opacity scales the alpha the theme colour already has: 0.5 on a colour of
        // alpha 0.8 gives 0.4.
        color.setAlphaF(float(color.alphaF() * run.opacity));
        QTextCharFormat format;
        format.setForeground(color);
        if (run.semibold)
            format.setFontWeight(QFont::DemiBold);
        if (run.kind == MathPresentation::Run::Kind::text) {
            append(run.text, format);
            continue;
        }
        QTextCharFormat ticker;
        ticker.setForeground(theme.color(Theme::stock));
        // Setting all font properties keeps the ticker at its own face and size whatever the base
        // font is. The ticker format is separate from the run's, so neither the run's opacity nor
        // its colour applies to it.
        ticker.setFont(tickerFont(), QTextCharFormat::FontPropertiesAll);
        for (const MathTypography::Segment &segment : MathTypography::mathSegmentsText(run.text))
            append(segment.text, segment.role == MathTypography::Segment::Role::ticker ? ticker : format);
    }
    return styled;
}

std::shared_ptr<const AttributedText> MathText::attributed(const MathPresentation::Line &line, const Theme &theme,
                                                           double size)
{
    auto text = std::make_shared<AttributedText>();
    text->styled = styled(line, theme);
    text->baseFont = baseFont(size);
    text->baseColor = theme.color(Theme::secondary);
    return text;
}

} // namespace tessaly
