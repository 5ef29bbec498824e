#include "TextStyles.h"

#include "TessalyCore/SystemColors.h"

#include <QFontDatabase>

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

} // namespace tessaly
