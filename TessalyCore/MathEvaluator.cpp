/*
 * Turns typed math lines into result records and numbers into display text. evaluateWith() trims
 * an expression and hands it to ExpressionParser or, when it holds a " to " separator, to
 * convertUnits(), which splits the quantity into value and unit before parsing the value.
 * evaluateBlock() runs its lines from top to bottom against one working copy of the context, so an
 * assignment reaches the lines after it. Exceptions from parsing are caught and become error
 * results. The ticker scan and the number formatting use none of that state.
 */
#include "MathEvaluator.h"

#include "ExpressionParser.h"
#include "MathText.h"
#include "UnitRegistry.h"

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <numbers>

namespace tessaly {

namespace {

// The length test matters when a combining mark follows: "=" plus U+0338 is one user-perceived
// character two units long, and it must not count as a plain "=". The position has to be the start
// of a character inside the text.
bool isCharacter(const MathText &text, qsizetype position, char16_t character)
{
    return text.text()[position] == character && text.characterEnd(position) == position + 1;
}

// First character a letter or "_", every other one a letter, a numeric
// character or "_".
bool isIdentifier(QStringView name)
{
    const MathText text(name);
    // Steps by whole characters, so an accent that follows its letter is never tested on its own
    // and cannot make the name fail.
    for (qsizetype i = 0; i < text.size(); i = text.characterEnd(i)) {
        const char32_t c = text.scalarAt(i);
        if (c != '_' && !MathText::isLetter(c) && (i == 0 || !MathText::isNumeric(c)))
            return false;
    }
    return !name.isEmpty();
}

// The first "=" that is not part of "==", "!=", "<=" or ">=", or -1.
qsizetype assignmentSign(QStringView line)
{
    // Lines without any "=" leave here before a MathText is built, which spares them the scan for
    // character boundaries.
    if (!line.contains(u'='))
        return -1;
    const MathText text(line);
    qsizetype previous = -1;
    // The step expression saves the old position before moving on, so previous is the start of the
    // character before i, and -1 at the start of the line. In "a <= b" the "=" sees "<" there and
    // is skipped.
    for (qsizetype i = 0; i < text.size(); previous = i, i = text.characterEnd(i)) {
        if (!isCharacter(text, i, u'='))
            continue;
        if (previous >= 0 && (isCharacter(text, previous, u'!') || isCharacter(text, previous, u'<')
                              || isCharacter(text, previous, u'>')))
            continue;
        const qsizetype next = i + 1;
        if (next < text.size() && isCharacter(text, next, u'=')) {
            i = next; // the pair "==" is passed over as a whole
            continue;
        }
        return i;
    }
    return -1;
}

// The last " to " (case-sensitive), or -1.
qsizetype lastConversionSeparator(QStringView text)
{
    // Searching from the end makes the last separator win. "5 km to mi" has 10 units, so i runs
    // down from 6 and stops at 4. A text shorter than four units starts below zero and falls
    // through to -1.
    for (qsizetype i = text.size() - 4; i >= 0; --i) {
        if (text[i + 1] == u't' && text[i + 2] == u'o' && text[i] == u' ' && text[i + 3] == u' ')
            return i;
    }
    return -1;
}

bool isReservedName(QStringView name)
{
    // Reserved names are short ASCII; only a name of that length can lower-case to one.
    if (name.size() > 4)
        return false;
    // Lower-casing first makes "PI" and "Sqrt" as reserved as "pi" and "sqrt", in line with
    // variables being stored under lower-cased names.
    return MathEvaluator::MathContext::reservedNames().contains(name.toString().toLower());
}

MathEvaluator::BlockLineResult lineError(QStringView raw, const QString &message)
{
    MathEvaluator::BlockLineResult line;
    line.kind = MathEvaluator::BlockLineResult::Kind::error;
    // The view points into the caller's line, so the text is copied; the result may outlive that
    // line.
    line.raw = raw.toString();
    line.message = message;
    return line;
}

} // namespace

MathEvaluator::Result MathEvaluator::Result::makeValue(double value)
{
    Result result;
    result.kind = Kind::value;
    result.value = value;
    return result;
}

// Keeps both sides of the conversion: value stays in the source unit and toValue is the same
// quantity in the target unit.
MathEvaluator::Result MathEvaluator::Result::makeConverted(double value, const QString &fromUnit, double toValue,
                                                           const QString &toUnit)
{
    Result result;
    result.kind = Kind::converted;
    result.value = value;
    result.fromUnit = fromUnit;
    result.toValue = toValue;
    result.toUnit = toUnit;
    return result;
}

MathEvaluator::Result MathEvaluator::Result::makeError(const QString &message)
{
    Result result;
    result.kind = Kind::error;
    result.message = message;
    return result;
}

const QHash<QString, double> &MathEvaluator::MathContext::constants()
{
    // Keys have to be lower case, because resolve() lower-cases a name before it searches here.
    static const QHash<QString, double> table{
        {QStringLiteral("pi"), std::numbers::pi},
        {QStringLiteral("e"), std::numbers::e},
    };
    return table;
}

const QSet<QString> &MathEvaluator::MathContext::reservedNames()
{
    static const QSet<QString> names{QStringLiteral("sqrt"), QStringLiteral("pi"), QStringLiteral("e")};
    return names;
}

std::optional<double> MathEvaluator::MathContext::resolve(const QString &name) const
{
    const QString key = name.toLower();
    // Variables come first, so a variable stored as "e" through set() hides the constant. A key
    // put directly into variables with a capital letter is never found here, since the search uses
    // the lower-cased name.
    if (const auto it = variables.constFind(key); it != variables.cend())
        return *it;
    if (const auto it = constants().constFind(key); it != constants().cend())
        return *it;
    return std::nullopt;
}

void MathEvaluator::MathContext::set(const QString &name, double value)
{
    variables.insert(name.toLower(), value);
}

MathEvaluator::Result MathEvaluator::evaluate(const QString &expression) const
{
    // The null pointer stands for "no context", which is not the same as a pointer to an empty
    // table.
    return evaluateWith(expression, nullptr);
}

MathEvaluator::Result MathEvaluator::evaluate(const QString &expression, const MathContext &context) const
{
    return evaluateWith(expression, &context.variables);
}

MathEvaluator::Result MathEvaluator::evaluateWith(QStringView expression, const QHash<QString, double> *variables)
{
    const QStringView text = MathText::trimmed(expression);
    if (text.isEmpty())
        return Result::makeError(QStringLiteral("Empty expression"));
    try {
        // The separator is case-sensitive and only the last one splits, so
        // "1 to 2 km to m" converts the quantity "1 to 2 km".
        const qsizetype separator = lastConversionSeparator(text);
        // The separator is four units long, so for "5 km to mi" with the separator at 4 the
        // quantity is "5 km" and the target starts at 8. The call sits inside the try block, so
        // exceptions that leave convertUnits() are turned into results too.
        if (separator >= 0)
            return convertUnits(text.first(separator), MathText::trimmed(text.sliced(separator + 4)), variables);
        ExpressionParser parser(text, variables);
        return Result::makeValue(parser.parseAll());
    } catch (const ExpressionParser::Error &error) {
        return Result::makeError(error.message);
    } catch (const std::exception &) {
        return Result::makeError(QStringLiteral("Invalid expression"));
    }
}

// The checks run in a fixed order, which decides the message: an unknown
// target first, then a missing value, then the source unit, then the
// dimensions, and only then the value itself.
MathEvaluator::Result MathEvaluator::convertUnits(QStringView quantity, QStringView target,
                                                  const QHash<QString, double> *variables)
{
    // The entry is a pointer that is null for an unknown unit, so it must be tested before its
    // dimension or canonical name is read.
    const UnitRegistry::Entry *to = UnitRegistry::lookUp(target);
    if (!to)
        return Result::makeError(QStringLiteral("Unknown unit: ") + target.toString());

    const QStringView trimmedQuantity = MathText::trimmed(quantity);
    if (trimmedQuantity.isEmpty())
        return Result::makeError(QStringLiteral("Missing value"));

    const UnitRegistry::Entry *from = nullptr;
    QStringView valueText;
    // "2 * 3 ft": the word after the last space.
    if (const qsizetype space = trimmedQuantity.lastIndexOf(u' '); space >= 0) {
        // If the last word names no unit, from stays null and the search for a glued unit below
        // takes over. "2 + 3kg" goes that way: "3kg" is no unit, but the trailing letters "kg"
        // are, which leaves "2 + 3" as the value.
        from = UnitRegistry::lookUp(trimmedQuantity.sliced(space + 1));
        if (from)
            valueText = MathText::trimmed(trimmedQuantity.first(space));
    }
    // "5ms", "(2 + 3)kg": a unit glued to the value; the longest suffix of the
    // trailing letters that names a unit wins.
    if (!from) {
        const MathText text(trimmedQuantity);
        qsizetype runStart = text.size();
        // Walks backwards by whole characters to the first letter of the trailing run; a quantity
        // made of letters alone ends at 0.
        while (runStart > 0) {
            const qsizetype start = text.characterStart(runStart);
            if (!MathText::isLetter(text.scalarAt(start)))
                break;
            runStart = start;
        }
        // No trailing letters, as in "5 to km", so there is no unit name to put into the message.
        if (runStart == text.size())
            return Result::makeError(QStringLiteral("Unknown unit"));
        // Starts with the whole run and drops one letter at a time from the front. For "5ms" it
        // tries "ms" before "s", so milliseconds are not read as seconds with a stray "m" in the
        // value.
        for (qsizetype start = runStart; start < text.size() && !from; start = text.characterEnd(start)) {
            from = UnitRegistry::lookUp(trimmedQuantity.sliced(start));
            if (from)
                valueText = MathText::trimmed(trimmedQuantity.first(start));
        }
        // Quotes the whole run of letters, not the last suffix tried.
        if (!from)
            return Result::makeError(QStringLiteral("Unknown unit: ") + trimmedQuantity.sliced(runStart).toString());
    }

    // UnitRegistry::convert() is reached only with two units of one dimension, so a length is
    // never converted to a mass.
    if (from->dimension != to->dimension)
        return Result::makeError(QStringLiteral("Incompatible units"));

    double value = 0;
    // Replaces the parser's own message with a general one for the value part. Other standard
    // exceptions pass through to the handler in evaluateWith().
    try {
        ExpressionParser parser(valueText, variables);
        value = parser.parseAll();
    } catch (const ExpressionParser::Error &) {
        return Result::makeError(QStringLiteral("Invalid number"));
    }
    return Result::makeConverted(value, from->canonical, UnitRegistry::convert(value, *from, *to), to->canonical);
}

QList<MathEvaluator::BlockLineResult> MathEvaluator::evaluateBlock(const QStringList &lines) const
{
    // Passes a context with no variables rather than none at all, so the lines are still evaluated
    // against a table that assignments can fill.
    return evaluateBlock(lines, MathContext());
}

QList<MathEvaluator::BlockLineResult> MathEvaluator::evaluateBlock(const QStringList &lines,
                                                                   const MathContext &context) const
{
    MathContext block = context;
    QList<BlockLineResult> results;
    results.reserve(lines.size());
    // Each path through the loop appends exactly one result, so the result at index i belongs to
    // the line at index i.
    for (const QString &line : lines) {
        const QStringView trimmed = MathText::trimmed(line);
        if (trimmed.isEmpty()) {
            results.push_back(lineError(line, QStringLiteral("Empty line")));
            continue;
        }

        QStringView name;
        QStringView expression = trimmed;
        if (const qsizetype sign = assignmentSign(trimmed); sign >= 0) {
            const QStringView left = MathText::trimmed(trimmed.first(sign));
            const QStringView right = MathText::trimmed(trimmed.sliced(sign + 1));
            // Otherwise name stays empty and the whole line is evaluated as an expression. That
            // happens to "x =", which has no right side, and to "2 = 3", whose left side is no
            // identifier.
            if (!right.isEmpty() && isIdentifier(left)) {
                name = left;
                expression = right;
            }
        }
        const bool assignment = !name.isEmpty();
        // Tested before the right side is evaluated, so "pi = " followed by a faulty expression
        // still reports the reserved name.
        if (assignment && isReservedName(name)) {
            results.push_back(lineError(trimmed, QLatin1Char('\'') + name.toString() + QStringLiteral("' is reserved")));
            continue;
        }

        // The new value is stored only after this call, so "a = a + 1" reads the a of an earlier
        // line.
        const Result result = evaluateWith(expression, &block.variables);
        BlockLineResult entry;
        switch (result.kind) {
        case Result::Kind::error:
            results.push_back(lineError(trimmed, result.message));
            // Continues the loop over the lines, not the switch. A failed assignment therefore
            // skips block.set() and leaves an earlier value of that variable in place.
            continue;
        case Result::Kind::value:
            entry.kind = assignment ? BlockLineResult::Kind::assignment : BlockLineResult::Kind::expression;
            entry.value = result.value;
            break;
        case Result::Kind::converted:
            entry.kind = assignment ? BlockLineResult::Kind::assignmentConverted
                                    : BlockLineResult::Kind::expressionConverted;
            entry.value = result.value;
            entry.fromUnit = result.fromUnit;
            entry.toValue = result.toValue;
            entry.toUnit = result.toUnit;
            break;
        }
        if (assignment) {
            entry.name = name.toString();
            // After a conversion the variable holds the number in the target unit, without the
            // unit: "d = 5 km to m" stores 5000. The entry keeps the name as typed, while set()
            // lower-cases its key.
            block.set(entry.name, result.kind == Result::Kind::converted ? result.toValue : result.value);
        }
        results.push_back(std::move(entry));
    }
    return results;
}

QList<MathEvaluator::TickerRange> MathEvaluator::tickerRanges(const QString &text)
{
    const MathText scan(text);
    QList<TickerRange> ranges;
    qsizetype i = 0;
    while (i < scan.size()) {
        if (scan.scalarAt(i) != '$') {
            i = scan.characterEnd(i);
            continue;
        }
        const qsizetype dollar = i;
        i = scan.characterEnd(i);
        // Anything but a letter is examined again, so "$$AAPL" still finds AAPL.
        if (i >= scan.size() || !MathText::isLetter(scan.scalarAt(i)))
            continue;
        const qsizetype start = i;
        // Dots and digits continue a run but cannot start one, so "$brk.b" is a single mention and
        // "$5" is none.
        while (i < scan.size()) {
            const char32_t c = scan.scalarAt(i);
            if (c != '.' && !MathText::isLetter(c) && !MathText::isNumeric(c))
                break;
            i = scan.characterEnd(i);
        }
        // The range is measured in the source text, "$" included, because upper-casing can change
        // a text's length. "buy $aapl" gives start 4, length 5 and ticker "AAPL".
        ranges.push_back({dollar, i - dollar, text.sliced(start, i - start).toUpper()});
    }
    return ranges;
}

QSet<QString> MathEvaluator::extractTickers(const QStringList &lines)
{
    QSet<QString> tickers;
    for (const QString &line : lines) {
        // Tickers arrive upper-cased, so "$aapl" and "$AAPL" on different lines end up as one
        // entry.
        for (const TickerRange &range : tickerRanges(line))
            tickers.insert(range.ticker);
    }
    return tickers;
}

QString MathEvaluator::format(double value)
{
    // NaN has to be handled first, because it compares unequal to itself and would slip past the
    // whole-number test.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // std::to_chars prints exactly what printf's "%.0f" and "%.6f" print in
    // the C locale (correctly rounded, "-0" for negative zero), whatever
    // locale the process runs in. The widest double needs 309 digits.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // A whole number below 1e15 is exactly a 64-bit integer, and printing
        // that is the same text at a fraction of the cost of the fixed-point
        // path; only negative zero needs its sign put back.
        const qint64 whole = qint64(value);
        if (whole == 0 && std::signbit(value))
            return QStringLiteral("-0");
        return QString::number(whole);
    }
    std::array<char, 400> buffer;
    char *const begin = buffer.data();
    // The longest output is a sign, 309 digits, the point and six decimals, 317 characters in all.
    // The buffer holds that, so the error code needs no check.
    const auto printed = std::to_chars(begin, begin + buffer.size(), value, std::chars_format::fixed, 6);
    char *end = printed.ptr;
    // With six decimals there is always a point, and it stops the loop before zeros of the whole
    // part are reached: "2.500000" becomes "2.5" and 1e15 keeps its fifteen zeros. A tiny value
    // such as 1e-7 prints as "0.000000" and ends as "0".
    while (end > begin && end[-1] == '0')
        --end;
    if (end > begin && end[-1] == '.')
        --end;
    return QString::fromLatin1(begin, end - begin);
}

} // namespace tessaly
