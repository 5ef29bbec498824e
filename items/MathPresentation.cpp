/*
 * Turns evaluation outcomes into the runs a view draws and the label a screen reader speaks. Both
 * entry points switch on the outcome's kind and build the runs through the small helpers here,
 * which fix each part's role, opacity and weight. Runs and label are written separately in each
 * case, so a change of wording has to be made in both.
 */
#include "MathPresentation.h"

namespace tessaly {

namespace {

using Run = MathPresentation::Run;

// Carries the text as written under Kind::expression, which leaves setting the ticker references
// apart to the drawing side.
Run expression(const QString &text)
{
    return Run{Run::Kind::expression, text, ThemeRoles::secondary, 1.0, false};
}

Run plain(const QString &text, ThemeRoles::Role role)
{
    return Run{Run::Kind::text, text, role, 1.0, false};
}

// The spaces belong to this run, so the neighbouring runs carry none; at opacity 0.4 the sign
// recedes behind the result.
Run equals()
{
    return Run{Run::Kind::text, QStringLiteral(" = "), ThemeRoles::math, 0.4, false};
}

// The one helper that sets semibold, which makes the outcome stand out from its source.
Run result(const QString &text)
{
    return Run{Run::Kind::text, text, ThemeRoles::math, 1.0, true};
}

// The leading space parts the message from the expression, as no equals run stands between them.
Run error(const QString &message)
{
    return plain(QStringLiteral(" (") + message + QLatin1Char(')'), ThemeRoles::mathError);
}

QString quantity(const MathPresentation::NumberText &number, double value, const QString &unit)
{
    return number(value) + QLatin1Char(' ') + unit;
}

} // namespace

// The number format must be callable for every kind but error, which never calls it.
MathPresentation::Line MathPresentation::item(const QString &content, const MathEvaluator::Result &outcome,
                                              const NumberText &number)
{
    Line line;
    switch (outcome.kind) {
    case MathEvaluator::Result::Kind::value:
        line.runs = {expression(content), equals(), result(number(outcome.value))};
        line.accessibleLabel = QStringLiteral("Math: ") + content + QStringLiteral(" = ") + number(outcome.value);
        break;
    case MathEvaluator::Result::Kind::converted: {
        // The content is not shown here: value 5 in "km" with toValue 3.1 in "mi" gives the runs
        // "5 km", " = " and "3.1 mi", spoken as "Math: 5 km = 3.1 mi", given a format that writes
        // the numbers so.
        const QString from = quantity(number, outcome.value, outcome.fromUnit);
        const QString to = quantity(number, outcome.toValue, outcome.toUnit);
        line.runs = {plain(from, ThemeRoles::secondary), equals(), result(to)};
        line.accessibleLabel = QStringLiteral("Math: ") + from + QStringLiteral(" = ") + to;
        break;
    }
    case MathEvaluator::Result::Kind::error:
        line.runs = {expression(content), error(outcome.message)};
        line.accessibleLabel = QStringLiteral("Math: ") + content + QStringLiteral(", error: ") + outcome.message;
        line.isError = true;
        break;
    }
    return line;
}

MathPresentation::Line MathPresentation::blockLine(const MathEvaluator::BlockLineResult &outcome,
                                                   const NumberText &number)
{
    using Kind = MathEvaluator::BlockLineResult::Kind;
    Line line;
    switch (outcome.kind) {
    case Kind::assignment:
        line.runs = {plain(outcome.name, ThemeRoles::secondary), equals(), result(number(outcome.value))};
        line.accessibleLabel = outcome.name + QStringLiteral(" = ") + number(outcome.value);
        break;
    case Kind::assignmentConverted: {
        // Only the converted side is used; the value before conversion is dropped from both runs
        // and label.
        const QString to = quantity(number, outcome.toValue, outcome.toUnit);
        line.runs = {plain(outcome.name, ThemeRoles::secondary), equals(), result(to)};
        line.accessibleLabel = outcome.name + QStringLiteral(" = ") + to;
        break;
    }
    case Kind::expression:
        line.runs = {result(number(outcome.value))};
        line.accessibleLabel = number(outcome.value);
        break;
    case Kind::expressionConverted: {
        const QString to = quantity(number, outcome.toValue, outcome.toUnit);
        line.runs = {result(to)};
        line.accessibleLabel = to;
        break;
    }
    case Kind::error:
        // A failed line falls back to its raw text, as there is no value to show, and the label
        // says "error" in place of the parentheses.
        line.runs = {expression(outcome.raw), error(outcome.message)};
        line.accessibleLabel = outcome.raw + QStringLiteral(", error: ") + outcome.message;
        line.isError = true;
        break;
    }
    return line;
}

} // namespace tessaly
