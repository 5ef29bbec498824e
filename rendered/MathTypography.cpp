#include "MathTypography.h"

#include "TessalyCore/MathEvaluator.h"

#include <array>
#include <cmath>

namespace tessaly {

namespace {

struct Fraction {
    double value;
    char16_t glyph;
};

// The stylizer's fractions, read as numbers, in its order.
const std::array<Fraction, 15> fractions{{
    {1.0 / 2, u'\u00BD'}, {1.0 / 4, u'\u00BC'}, {3.0 / 4, u'\u00BE'}, {1.0 / 3, u'\u2153'}, {2.0 / 3, u'\u2154'},
    {1.0 / 5, u'\u2155'}, {2.0 / 5, u'\u2156'}, {3.0 / 5, u'\u2157'}, {4.0 / 5, u'\u2158'}, {1.0 / 6, u'\u2159'},
    {5.0 / 6, u'\u215A'}, {1.0 / 8, u'\u215B'}, {3.0 / 8, u'\u215C'}, {5.0 / 8, u'\u215D'}, {7.0 / 8, u'\u215E'},
}};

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
        for (const Fraction &fraction : fractions) {
            if (std::fabs(value - fraction.value) < 1e-9)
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
