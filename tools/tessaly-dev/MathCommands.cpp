// Math commands: one expression, or a block of lines, read from standard input.

#include "DevCommand.h"

#include "TessalyCore/JsonWriter.h"
#include "TessalyCore/MathEvaluator.h"

#include <charconv>

using tessaly::JsonWriter;
using tessaly::MathEvaluator;

namespace tessaly::dev {

namespace {

// "--var NAME=VALUE", repeatable; a ticker price is "--var '$AAPL=190'".
// Returns no context when no variable is given, so that the command shows
// how the renderers evaluate (no names at all, not even pi).
std::optional<MathEvaluator::MathContext> readContext(Args &args)
{
    const QStringList definitions = args.options(QStringLiteral("--var"));
    if (definitions.isEmpty())
        return std::nullopt;
    MathEvaluator::MathContext context;
    for (const QString &definition : definitions) {
        const qsizetype sign = definition.indexOf(QLatin1Char('='));
        // One test covers two mistakes: -1 means there is no equals sign, 0 means the name is
        // empty. The first sign splits the text, so a=b=3 gives the name a and the value b=3,
        // which fails as a number below.
        if (sign <= 0)
            throw UsageError(QStringLiteral("--var needs NAME=VALUE, not: %1").arg(definition));
        // Kept in a variable because from_chars works on pointers into these bytes. For "x=" the
        // slice is empty.
        const QByteArray number = definition.sliced(sign + 1).toUtf8();
        double value = 0;
        const auto [end, error] = std::from_chars(number.constData(), number.constData() + number.size(), value);
        // The whole value must be consumed: "1.5kg" parses as 1.5 but stops at the k, so it is
        // rejected. from_chars ignores the locale and takes no leading space or plus sign, and a
        // number too large for a double comes back as an error.
        if (number.isEmpty() || error != std::errc() || end != number.constData() + number.size())
            throw UsageError(QStringLiteral("--var %1: not a number").arg(definition));
        context.set(definition.first(sign), value);
    }
    return context;
}

const char *kindName(MathEvaluator::BlockLineResult::Kind kind)
{
    using Kind = MathEvaluator::BlockLineResult::Kind;
    // There is no default branch, so a compiler can warn when a new kind is added without a name
    // here. The return after the switch covers values outside the enum.
    switch (kind) {
    case Kind::assignment: return "assignment";
    case Kind::assignmentConverted: return "assignmentConverted";
    case Kind::expression: return "expression";
    case Kind::expressionConverted: return "expressionConverted";
    case Kind::error: return "error";
    }
    return "";
}

// The kind decides which fields follow it, so a reader of the output should look at "kind" first.
// A new kind needs a case here and in kindName().
QString blockLineJson(const MathEvaluator::BlockLineResult &line)
{
    using Kind = MathEvaluator::BlockLineResult::Kind;
    JsonWriter json;
    json.add(QStringLiteral("kind"), kindName(line.kind));
    switch (line.kind) {
    case Kind::assignment:
        json.add(QStringLiteral("name"), line.name).add(QStringLiteral("value"), line.value);
        break;
    case Kind::assignmentConverted:
        json.add(QStringLiteral("name"), line.name);
        // A converted assignment is a converted expression with a name in front, so it goes on to
        // write the same four value and unit fields.
        [[fallthrough]];
    case Kind::expressionConverted:
        json.add(QStringLiteral("value"), line.value)
            .add(QStringLiteral("fromUnit"), line.fromUnit)
            .add(QStringLiteral("toValue"), line.toValue)
            .add(QStringLiteral("toUnit"), line.toUnit);
        break;
    case Kind::expression:
        json.add(QStringLiteral("value"), line.value);
        break;
    case Kind::error:
        json.add(QStringLiteral("raw"), line.raw).add(QStringLiteral("message"), line.message);
        break;
    }
    return json.toString();
}

// An expression that cannot be evaluated is a result like the others: its message goes to standard
// output and the command still returns 0. Only bad options are thrown as errors.
int runMath(Args &args)
{
    const auto context = readContext(args);
    args.finish();
    const QString text = readStdinItem();
    const MathEvaluator evaluator;
    const MathEvaluator::Result result = context ? evaluator.evaluate(text, *context) : evaluator.evaluate(text);
    switch (result.kind) {
    case MathEvaluator::Result::Kind::value:
        writeLine(MathEvaluator::format(result.value));
        break;
    case MathEvaluator::Result::Kind::converted:
        writeLine(MathEvaluator::format(result.toValue) + QLatin1Char(' ') + result.toUnit);
        break;
    case MathEvaluator::Result::Kind::error:
        writeLine(QStringLiteral("error: ") + result.message);
        break;
    }
    return 0;
}

int runMathBlock(Args &args)
{
    const auto context = readContext(args);
    args.finish();
    QString text = readStdinText();
    QStringList lines;
    // Splitting an empty string would give one empty line, so empty input is kept as no lines at
    // all. Only one final line feed is dropped: "a\nb\n" gives two lines, while "a\n\n" gives "a"
    // and an empty line.
    if (!text.isEmpty()) {
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        lines = text.split(QLatin1Char('\n'));
    }
    const MathEvaluator evaluator;
    // The lines go to the evaluator as one block in a single call, not one by one as separate
    // expressions.
    const auto results = context ? evaluator.evaluateBlock(lines, *context) : evaluator.evaluateBlock(lines);
    for (const auto &line : results)
        writeLine(blockLineJson(line));
    return 0;
}

const CommandRegistrar mathCommands{
    {QStringLiteral("math"),
     QStringLiteral("math [--var NAME=VALUE ...]  evaluate one expression (stdin; a final line feed is "
                    "dropped); without --var no name resolves"),
     runMath},
    {QStringLiteral("math-block"),
     QStringLiteral("math-block [--var NAME=VALUE ...]  evaluate each stdin line as a math block line; one JSON "
                    "object per line"),
     runMathBlock},
};

} // namespace

} // namespace tessaly::dev
