#pragma once

#include "TypographyLocale.h"

#include <QList>
#include <QString>

namespace tessaly {

// The printed look of math results and expressions, for the math item views
// while smart typography is on.
class MathTypography {
public:
    MathTypography() = delete;

    // A run of an expression's displayed text: plain text in the view's own
    // colour and font, or a ticker symbol, which the views set apart in its
    // own colour and a monospaced font.
    struct Segment {
        enum class Role { base, ticker };
        QString text;
        Role role = Role::base;
        bool operator==(const Segment &other) const = default;
    };

    // A common fraction strictly between 0 and 1 as its glyph ("½", "⅓");
    // any other number as the core writes it, its integer digits grouped in
    // threes from four digits on and its decimal point the locale's. "NaN",
    // "Infinity" and "-Infinity" are written as they are.
    static QString formatMathNumber(const TypographyLocale &locale, double value);

    // The expression with each ticker reference ("$aapl") shown as its
    // symbol in capitals ("AAPL", without the "$"), in order.
    static QList<Segment> mathSegmentsText(const QString &expression);
};

} // namespace tessaly
