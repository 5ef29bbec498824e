// Durations and timer phases: whatever parses formats as a countdown
// ("m:ss" or "h:mm:ss"), and the named phases agree with the plain ones.

#include "FuzzCheck.h"

#include "TessalyCore/DurationParser.h"

#include <QRegularExpression>

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("duration"), QStringLiteral("phases"),
                                              QStringLiteral("countdown")};

namespace {

// Checks the shape, not the range: 75:00 and 1:02:03 match and 5 does not, but 0:99 would.
bool isCountdown(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+:\\d\\d(:\\d\\d)?$"));
    return pattern.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;
    if (const std::optional<double> seconds = DurationParser::parse(*text)) {
        FUZZ_CHECK(isCountdown(DurationParser::formatCountdown(*seconds)));
    }
    // Declared outside the if because the check on named phases needs it too.
    const std::optional<QList<double>> phases = DurationParser::parsePhases(*text);
    if (phases) {
        for (const double seconds : *phases)
            FUZZ_CHECK(isCountdown(DurationParser::formatCountdown(seconds)));
    }
    // Holds one way only: named phases require plain ones of equal number, while plain phases
    // without named ones pass. Testing phases first keeps an empty optional from being
    // dereferenced.
    if (const auto named = DurationParser::parseNamedPhases(*text))
        FUZZ_CHECK(phases && named->size() == phases->size());
    return 0;
}
