/*
 * Turns a text style or a light or dark flag into the fonts and colours views draw with, and moves
 * a colour until it can be read on its background. No method here keeps state: each result comes
 * from its arguments, the system font and SystemColors. The colour helpers build on each other:
 * readableOn() flattens with over(), measures with contrastRatio() and sets each step's opacity
 * with withOpacity().
 */
#include "TextStyles.h"

#include "TessalyCore/SystemColors.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

QColor grey(qreal level, qreal opacity = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}

} // namespace

qreal TextStyles::size(TextStyle style)
{
    switch (style) {
    case TextStyle::title2:
        return 17;
    case TextStyle::body:
        return 13;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::caption:
        return 10;
    case TextStyle::callout:
        return 12;
    case TextStyle::caption2:
        return 10;
    case TextStyle::headline:
        return 13;
    case TextStyle::title3:
        return 15;
    case TextStyle::largeTitle:
        return 26;
    }
    // Reached only for a value outside the enumerators; with no default label above, compilers can
    // warn when a new style has no case.
    return 13;
}

QFont TextStyles::font(qreal size, QFont::Weight weight, bool monospaced)
{
    QFont f = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont
                                                   : QFontDatabase::GeneralFont);
    f.setPixelSize(qRound(size));
    f.setWeight(weight);
    return f;
}

QFont TextStyles::font(TextStyle style, QFont::Weight weight)
{
    return font(size(style), weight);
}

QColor TextStyles::pageBackground(bool isDark)
{
    return isDark ? grey(0.15) : grey(1.0);
}

QColor TextStyles::primaryText(bool isDark)
{
    return isDark ? grey(1.0, 0.85) : grey(0.0, 0.85);
}

QColor TextStyles::secondaryBase(bool isDark)
{
    return isDark ? QColor::fromRgbF(0.92f, 0.92f, 0.96f) : QColor::fromRgbF(0.24f, 0.24f, 0.26f);
}

QColor TextStyles::secondaryText(bool isDark)
{
    return withOpacity(secondaryBase(isDark), 0.6);
}

QColor TextStyles::dividerColor(bool isDark)
{
    return isDark ? grey(1.0, 0.15) : grey(0.0, 0.1);
}

QColor TextStyles::hierarchicalSecondary(bool isDark)
{
    // The factors multiply: 0.85 from primaryText() times 0.6 leaves an opacity of 0.51.
    return withOpacity(primaryText(isDark), 0.6);
}

QColor TextStyles::systemGreen(bool isDark)
{
    return toQColor(SystemColors::color(SystemColors::green, isDark));
}

QColor TextStyles::systemRed(bool isDark)
{
    return toQColor(SystemColors::color(SystemColors::red, isDark));
}

QColor TextStyles::systemPink(bool isDark)
{
    return toQColor(SystemColors::color(SystemColors::pink, isDark));
}

QColor TextStyles::toQColor(const RgbaColor &c)
{
    QColor color(c.red, c.green, c.blue);
    color.setAlphaF(float(c.alpha));
    return color;
}

QColor TextStyles::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor TextStyles::over(const QColor &top, const QColor &below)
{
    // The alpha of `below` is ignored, so it must be opaque. White at 0.15 over grey 0.15 gives
    // 0.15 + 0.15 * 0.85 = 0.2775.
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return float(t * a + b * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                            mix(top.blueF(), below.blueF()));
}

double TextStyles::contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Larger over smaller makes the order of the arguments irrelevant, and 0.05 keeps the divisor
    // above zero: black and white give 1.05 / 0.05.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TextStyles::readableOn(const QColor &color, const QColor &background, double ratio)
{
    const QColor base = over(color, background);
    const QColor end = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
        ? QColor(Qt::black)
        : QColor(Qt::white);
    // Toward the end in small steps: the first that reaches the ratio keeps
    // as much of the colour as it can.
    for (int step = 0; step <= 20; ++step) {
        // Step 0 leaves `base` where it is, so a colour that already reaches the ratio is kept;
        // step 20 is `end` itself. The better of black and white gives at least about 4.58, so a
        // ratio of 4.5 is met by then, but a higher one may not be.
        const QColor moved = over(withOpacity(end, step / 20.0), base);
        if (contrastRatio(moved, background) >= ratio)
            return moved;
    }
    return end;
}

} // namespace tessaly
