#pragma once

#include "TessalyCore/Phase.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// Durations of timer lines written in free text ("25m", "1h 30m", "90 sec",
// a bare "5" for five minutes) and lists of named phases ("25m Focus, 5m
// Break"). Pure functions; nothing here depends on the user's locale.
class DurationParser {
public:
    DurationParser() = delete;

    // Seconds, or none when the text is no positive duration.
    static std::optional<double> parse(const QString &text);
    // The durations of a comma-separated list; one bad piece refuses all.
    static std::optional<QList<double>> parsePhases(const QString &text);
    // The same with labels: the text after a piece's last duration.
    static std::optional<QList<Phase>> parseNamedPhases(const QString &text);
    // "m:ss" below an hour, "h:mm:ss" from then on, of the seconds rounded up.
    static QString formatCountdown(double seconds);
};

} // namespace tessaly
