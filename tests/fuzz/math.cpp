// The math evaluator over single expressions and over blocks: one result per
// line, an error always with its message, every value formattable.

#include "FuzzCheck.h"

#include "TessalyCore/MathEvaluator.h"

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("math"), QStringLiteral("math-block"),
                                              QStringLiteral("math-number"), QStringLiteral("math-segments")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    const MathEvaluator evaluator;
    // split keeps empty parts, so there is at least one line even for empty input, and a trailing
    // newline adds an empty last line.
    const QStringList lines = text->split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const MathEvaluator::Result result = evaluator.evaluate(line);
        // Every kind other than error must have a value that formats to some text, blank lines
        // included.
        if (result.kind == MathEvaluator::Result::Kind::error)
            FUZZ_CHECK(!result.message.isEmpty());
        else
            FUZZ_CHECK(!MathEvaluator::format(result.value).isEmpty());
    }
    const QList<MathEvaluator::BlockLineResult> block = evaluator.evaluateBlock(lines);
    // Lines without a result still need an entry, so that results and lines pair up by index.
    FUZZ_CHECK(block.size() == lines.size());
    for (const MathEvaluator::BlockLineResult &line : block) {
        if (line.kind == MathEvaluator::BlockLineResult::Kind::error)
            FUZZ_CHECK(!line.message.isEmpty());
    }
    // The ranges are not checked; the call is there to run the code on the whole text, where a
    // crash would end the run.
    MathEvaluator::tickerRanges(*text);
    return 0;
}
