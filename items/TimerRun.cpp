/*
 * Turns elapsed seconds into the running phase of a timer, and that into the texts, colour roles
 * and dots a card shows. countablePhases() parses a text and drops what cannot be counted; face()
 * applies the same test to the phases it is given, then asks position() where the run stands.
 * Nothing is kept between calls.
 */
#include "TimerRun.h"

#include "TessalyCore/DurationParser.h"

#include <cmath>

namespace tessaly {

TimerRun::Position TimerRun::position(const QList<Phase> &phases, double elapsed, bool loops)
{
    double total = 0;
    for (const Phase &phase : phases)
        total += phase.duration;

    Position position;
    double at = elapsed;
    if (loops) {
        // Phases of 60 and 30 seconds give a period of 91: 90.5 seconds is finished, while 95
        // wraps to 4, in the first phase again.
        const double period = total + 1;
        const double into = period > 0 ? std::fmod(elapsed, period) : 0;
        position.finished = into >= total;
        at = position.finished ? total : into;
    } else {
        position.finished = elapsed >= total;
    }
    if (position.finished) {
        position.phaseIndex = int(phases.size());
        return position;
    }

    double end = 0;
    for (int i = 0; i < phases.size(); ++i) {
        end += phases.at(i).duration;
        // With ends at 60 and 90, a moment of 70 gives index 1 and 20 seconds remaining. The
        // strict comparison also passes over phases of zero length.
        if (end > at) {
            position.phaseIndex = i;
            position.remaining = end - at;
            return position;
        }
    }
    // Rounding can leave a moment before the total past the last end.
    position.phaseIndex = int(phases.size()) - 1;
    return position;
}

bool TimerRun::countable(const QList<Phase> &phases)
{
    double total = 0;
    for (const Phase &phase : phases)
        total += phase.duration;
    // An empty list totals 0 and passes, so callers test for emptiness themselves.
    return std::isfinite(total) && total < longestRun;
}

std::optional<QList<Phase>> TimerRun::countablePhases(const QString &text)
{
    std::optional<QList<Phase>> phases = DurationParser::parseNamedPhases(text);
    if (!phases || phases->isEmpty() || !countable(*phases))
        return std::nullopt;
    return phases;
}

TimerRun::Face TimerRun::face(const QString &text, const std::optional<QList<Phase>> &phases, double elapsed,
                              bool loops)
{
    Face face;
    face.accessibleLabel = (loops ? QStringLiteral("Looping timer: ") : QStringLiteral("Timer: ")) + text;
    // Must come before position() and the at() below, which need at least one phase.
    if (!phases || phases->isEmpty() || !countable(*phases)) {
        face.invalidText = QStringLiteral("Invalid duration: ") + text;
        return face;
    }
    face.valid = true;
    // A clock that went back before the start counts as the start.
    const Position at = position(*phases, std::isfinite(elapsed) ? std::max(elapsed, 0.0) : 0.0, loops);
    face.finished = at.finished;
    face.phaseIndex = at.phaseIndex;
    // Once finished the index equals the phase count, one past the end, so it is capped.
    const Phase &current = phases->at(std::min<qsizetype>(at.phaseIndex, phases->size() - 1));
    face.phaseName = current.name;
    if (at.finished) {
        face.countdown = QStringLiteral("0:00");
        face.countdownRole = ThemeRoles::completionSuccess;
        face.phaseNameRole = ThemeRoles::completionSuccess;
        face.accessibleValue = QStringLiteral("Finished");
    } else {
        face.countdown = DurationParser::formatCountdown(at.remaining);
        face.accessibleValue = current.name ? face.countdown + QLatin1Char(' ') + *current.name : face.countdown;
    }
    if (phases->size() >= 2) {
        for (int i = 0; i < phases->size(); ++i) {
            // At index 1 of three phases the dots are completionSuccess, timer, tertiary.
            if (at.finished || i < at.phaseIndex)
                face.dots.append(ThemeRoles::completionSuccess);
            else if (i == at.phaseIndex)
                face.dots.append(ThemeRoles::timer);
            else
                face.dots.append(ThemeRoles::tertiary);
        }
    }
    return face;
}

} // namespace tessaly
