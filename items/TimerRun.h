#pragma once

#include "TessalyCore/Phase.h"
#include "themes/ThemeRoles.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// Where a countdown of phases stands at a moment, and what a timer card shows
// for it. Pure: the caller reads the clock and hands in the seconds since
// the timer started.
class TimerRun {
public:
    // A run longer than this many seconds cannot be counted (2^63): its
    // seconds would not fit the integer counts the countdown is written with.
    static constexpr double longestRun = 9223372036854775808.0;

    struct Position {
        bool finished = false;
        // The current phase; the phase count once finished.
        int phaseIndex = 0;
        // Seconds left in the current phase (0 once finished).
        double remaining = 0;

        bool operator==(const Position &other) const = default;
    };

    // The position after `elapsed` seconds. A plain timer runs its phases
    // once and stays finished; a looping one runs them, stays finished for
    // one second and starts over, so a period lasts the total plus one
    // second. A moment exactly at the end of a phase belongs to the next.
    // The phases must be countable (see countable()).
    static Position position(const QList<Phase> &phases, double elapsed, bool loops);

    // The phases of a timer text, or none when the text names no phases, or
    // phases too long to count (infinite, or 2^63 seconds and more in all).
    static std::optional<QList<Phase>> countablePhases(const QString &text);
    static bool countable(const QList<Phase> &phases);

    // What a timer card shows at one moment.
    struct Face {
        bool valid = false;
        // Valid: the countdown ("24:59", "0:00" once finished) and the name
        // of the phase (the last phase's once finished), if it has one.
        QString countdown;
        std::optional<QString> phaseName;
        // One colour role per dot; none for a single phase.
        QList<ThemeRoles::Role> dots;
        ThemeRoles::Role countdownRole = ThemeRoles::timer;
        ThemeRoles::Role phaseNameRole = ThemeRoles::secondary;
        // Invalid: "Invalid duration: " and the text.
        QString invalidText;
        // "Timer: 25m" / "Looping timer: 25m"; the value is "Finished", or
        // the countdown and the phase name (empty while invalid).
        QString accessibleLabel;
        QString accessibleValue;
        bool finished = false;
        int phaseIndex = 0;

        bool operator==(const Face &other) const = default;
    };

    static Face face(const QString &text, const std::optional<QList<Phase>> &phases, double elapsed, bool loops);

    static QString symbolName(bool loops) { return loops ? QStringLiteral("repeat") : QStringLiteral("timer"); }
};

} // namespace tessaly
