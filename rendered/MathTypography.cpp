/*
 * Turns numbers and expressions of the math evaluator into the text shown to the reader. Numbers
 * become a fraction glyph where one fits, otherwise digits with the locale's separators.
 * Expressions are cut into runs so that ticker symbols can be drawn differently from the text
 * around them.
 */
#include "MathTypography.h"

#include "TextStylizer.h"

#include "TessalyCore/MathEvaluator.h"

#include <cmath>

namespace tessaly {

namespace {

// A separator goes wherever the count of digits still to come is a multiple of three: "-1234567"
// has seven digits, so they fall before the second and the fifth. The sign is set aside first, or
// it would count as a digit.
QString grouped(const QString &digits, const QString &separator)
{
    const bool negative = digits.startsWith(QLatin1Char('-'));
    const QStringView rest = QStringView(digits).sliced(negative ? 1 : 0);
    const qsizetype n = rest.size();
    if (n < 4)
        return digits;
    QString out = negative ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += rest[i];
    }
    return out;
}

} // namespace

QString MathTypography::formatMathNumber(const TypographyLocale &locale, double value)
{
    if (value > 0 && value < 1) {
        // The stylizer's fractions, read as numbers, in its order.
        for (const TextStylizer::CommonFraction &fraction : TextStylizer::commonFractions()) {
            // The tolerance accepts results of rounded arithmetic: 0.3333333333 still counts as
            // one third, 0.333 does not.
            if (std::fabs(value - double(fraction.numerator) / fraction.denominator) < 1e-9)
                return QString(QChar(fraction.glyph));
        }
    }
    const QString text = MathEvaluator::format(value);
    // Not a number or infinite: words, not digits to group.
    if (!std::isfinite(value))
        return text;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return grouped(text, locale.groupingSeparator);
    return grouped(text.first(point), locale.groupingSeparator) + locale.decimalSeparator + text.sliced(point + 1);
}

// The references must come in ascending order without overlap, as the cursor only moves forward.
// With a reference at 2 of length 5, "2*$aapl+1" gives "2*", "AAPL" and "+1". Adjacent references
// get no empty run between them.
QList<MathTypography::Segment> MathTypography::mathSegmentsText(const QString &expression)
{
    const QList<MathEvaluator::TickerRange> references = MathEvaluator::tickerRanges(expression);
    if (references.isEmpty())
        return {{expression, Segment::Role::base}};
    QList<Segment> segments;
    qsizetype cursor = 0;
    for (const MathEvaluator::TickerRange &reference : references) {
        if (cursor < reference.start)
            segments.push_back({expression.sliced(cursor, reference.start - cursor), Segment::Role::base});
        segments.push_back({reference.ticker, Segment::Role::ticker});
        cursor = reference.start + reference.length;
    }
    if (cursor < expression.size())
        segments.push_back({expression.sliced(cursor), Segment::Role::base});
    return segments;
}

} // namespace tessaly
