// Timer durations: `duration` and `phases` read a timer's text on standard
// input (one final line feed is not part of it); `countdown` formats the
// seconds given as its argument.

#include "DevCommand.h"

#include "TessalyCore/DurationParser.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>

#include <locale.h>

using namespace tessaly;
using namespace tessaly::dev;

namespace {

// Shortest text that reads back as the same value, without locale.
QString number(double value)
{
    // The shortest form of a double needs far fewer than 64 characters, so the conversion cannot
    // run out of room. No terminating zero is written, hence the length taken from ptr.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

int duration(Args &args)
{
    // Checked before standard input is read, so a stray argument is reported without waiting for
    // input.
    args.finish();
    const auto seconds = DurationParser::parse(readStdinItem());
    writeLine(seconds ? number(*seconds) : QStringLiteral("none"));
    return 0;
}

int phases(Args &args)
{
    args.finish();
    const auto phases = DurationParser::parseNamedPhases(readStdinItem());
    if (!phases) {
        writeLine(QStringLiteral("none"));
        return 0;
    }
    for (const Phase &phase : *phases)
        writeLine(number(phase.duration) + (phase.name ? QLatin1Char('\t') + *phase.name : QString()));
    return 0;
}

int countdown(Args &args)
{
    const QString text = args.positional(QStringLiteral("SECONDS"));
    args.finish();
    // Made once and kept for the life of the process; with it "1.5" is read with a point whatever
    // the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray utf8 = text.toUtf8();
    char *end = nullptr;
    const double seconds = strtod_l(utf8.constData(), &end, cLocale);
    // All bytes must be used: "12x" stops at the x and is refused, while "9e1" passes as 90. Empty
    // text needs its own test, because there end already equals the end of the text.
    if (utf8.isEmpty() || end != utf8.constData() + utf8.size())
        throw UsageError(QStringLiteral("SECONDS must be a number: %1").arg(text));
    writeLine(DurationParser::formatCountdown(seconds));
    return 0;
}

const CommandRegistrar durationCommands{
    {QStringLiteral("duration"), QStringLiteral("duration               timer text on stdin -> seconds, or none"), duration},
    {QStringLiteral("phases"),
     QStringLiteral("phases                 timer text on stdin -> one line per phase: seconds, a tab and the name "
                    "when it has one; or none"),
     phases},
    {QStringLiteral("countdown"), QStringLiteral("countdown SECONDS      -> the countdown text (m:ss or h:mm:ss)"), countdown},
};

} // namespace
