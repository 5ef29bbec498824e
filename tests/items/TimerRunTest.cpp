// Where a countdown stands and what a timer card shows, at chosen moments.

#include "items/TimerRun.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using Role = ThemeRoles::Role;

// shown and value agree while time is left; once finished, shown keeps 0:00 with the last phase's
// name while value turns to Finished.
struct FaceCase {
    const char *text;
    bool loops;
    double elapsed;
    const char *shown; // countdown, a blank and the phase name
    QList<Role> dots;
    const char *value;
};

QString shown(const TimerRun::Face &face)
{
    return face.phaseName ? face.countdown + QLatin1Char(' ') + *face.phaseName : face.countdown;
}

TEST(TimerRunTest, TheFaceFollowsThePhasesAndTheirEnds)
{
    const Role done = ThemeRoles::completionSuccess;
    const Role now = ThemeRoles::timer;
    const Role later = ThemeRoles::tertiary;
    // One loop round lasts 1500 + 300 + 1 = 1801 seconds, so 3 * 1801 + 60 stands 60 seconds into
    // the fourth round, with 1440 seconds or 24:00 left. The hour field appears from 3600 seconds
    // up: 1801 seconds into 90m leaves 3599, written 59:59. A bare number counts as minutes.
    const FaceCase cases[] = {
        {"25m work, 5m break", false, 0, "25:00 work", {now, later}, "25:00 work"},
        {"25m work, 5m break", false, 1499.5, "0:01 work", {now, later}, "0:01 work"},
        // The end of a phase belongs to the next one, at its full length.
        {"25m work, 5m break", false, 1500, "5:00 break", {done, now}, "5:00 break"},
        {"25m work, 5m break", false, 1800, "0:00 break", {done, done}, "Finished"},
        {"25m work, 5m break", false, 90000, "0:00 break", {done, done}, "Finished"},
        // A loop shows its finished state for one second, then starts over.
        {"25m work, 5m break", true, 1800, "0:00 break", {done, done}, "Finished"},
        {"25m work, 5m break", true, 1800.5, "0:00 break", {done, done}, "Finished"},
        {"25m work, 5m break", true, 1801, "25:00 work", {now, later}, "25:00 work"},
        {"25m work, 5m break", true, 1801 + 1500, "5:00 break", {done, now}, "5:00 break"},
        {"25m work, 5m break", true, 3 * 1801 + 60, "24:00 work", {now, later}, "24:00 work"},
        // Rounded up; a single phase has no dots.
        {"10s", false, 0.3, "0:10", {}, "0:10"},
        {"10s", false, 9.5, "0:01", {}, "0:01"},
        {"90m", false, 0, "1:30:00", {}, "1:30:00"},
        {"90m", false, 1, "1:29:59", {}, "1:29:59"},
        {"90m", false, 1800, "1:00:00", {}, "1:00:00"},
        {"90m", false, 1801, "59:59", {}, "59:59"},
        {"1h focus", false, 0, "1:00:00 focus", {}, "1:00:00 focus"},
        {"5", true, 0, "5:00", {}, "5:00"},
        // A clock set back before the start counts as the start.
        {"5m", false, -30, "5:00", {}, "5:00"},
    };
    for (const FaceCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.loops ? " looping at " : " at ") + std::to_string(c.elapsed));
        const QString text = QString::fromUtf8(c.text);
        // The text goes in beside its parsed phases because the face also builds its label and its
        // invalid text from it.
        const TimerRun::Face face = TimerRun::face(text, TimerRun::countablePhases(text), c.elapsed, c.loops);
        ASSERT_TRUE(face.valid);
        EXPECT_EQ(shown(face), QString::fromUtf8(c.shown));
        EXPECT_EQ(face.dots, c.dots);
        EXPECT_EQ(face.accessibleValue, QString::fromUtf8(c.value));
        // The expected roles come from the face's own finished flag, which ties the colours to the
        // flag; the end itself is pinned by value.
        EXPECT_EQ(face.countdownRole, face.finished ? ThemeRoles::completionSuccess : ThemeRoles::timer);
        EXPECT_EQ(face.phaseNameRole, face.finished ? ThemeRoles::completionSuccess : ThemeRoles::secondary);
    }
}

TEST(TimerRunTest, PositionsAcrossPhasesAndLoops)
{
    // The phases start at 0, 60 and 90 and end at 100, so a loop round takes 101 seconds with its
    // finished second.
    const QList<Phase> phases{{60, QStringLiteral("a")}, {30, std::nullopt}, {10, QStringLiteral("c")}};
    struct Case {
        double elapsed;
        bool loops;
        TimerRun::Position position;
    };
    // A position reads finished, phase index, seconds left. At 95 the third phase has run 5 of its
    // 10 seconds; 101 + 90 wraps to 90, where that phase begins with all 10 left. Finished gives
    // index 3, one past the last phase, and 0 left.
    const Case cases[] = {
        {0, false, {false, 0, 60}},   {59.75, false, {false, 0, 0.25}}, {60, false, {false, 1, 30}},
        {95, false, {false, 2, 5}},   {100, false, {true, 3, 0}},       {1e9, false, {true, 3, 0}},
        {100, true, {true, 3, 0}},    {100.99, true, {true, 3, 0}},     {101, true, {false, 0, 60}},
        {101 + 90, true, {false, 2, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.elapsed) + (c.loops ? " looping" : ""));
        EXPECT_EQ(TimerRun::position(phases, c.elapsed, c.loops), c.position);
    }
}

TEST(TimerRunTest, TextsWithoutCountablePhasesShowTheInvalidText)
{
    // Refused by the parser; then too long to count: beyond 2^63 seconds,
    // in one phase or in all, and infinite, in one phase or in all.
    const QString hours304 = QString(304, QLatin1Char('9')) + QLatin1Char('h');
    // The bare 99999999999999999999 counts as minutes, about 6e21 seconds, past 2^63 (about
    // 9.2e18). One 100000000000000000m is 6e18 seconds and would fit alone, but two add up to
    // 1.2e19. 307 nines of hours overflow a double at once, while 304 nines give about 3.6e307
    // seconds, finite alone, though six of them sum past the largest double, about 1.8e308.
    const QStringList texts{
        QStringLiteral("25m work,"),
        QStringLiteral("5m,, 5m"),
        QStringLiteral("abc"),
        QString(),
        QStringLiteral("0m"),
        QStringLiteral("-5m"),
        QStringLiteral("99999999999999999999"),
        QStringLiteral("100000000000000000m, 100000000000000000m"),
        QString(307, QLatin1Char('9')) + QLatin1Char('h'),
        QStringList(6, hours304).join(QStringLiteral(", ")),
    };
    for (const QString &content : texts) {
        SCOPED_TRACE(content.left(40).toStdString());
        EXPECT_FALSE(TimerRun::countablePhases(content));
        for (bool loops : {false, true}) {
            const TimerRun::Face face = TimerRun::face(content, TimerRun::countablePhases(content), 5, loops);
            EXPECT_FALSE(face.valid);
            EXPECT_EQ(face.invalidText, QStringLiteral("Invalid duration: ") + content);
            EXPECT_TRUE(face.accessibleValue.isEmpty());
            EXPECT_TRUE(face.dots.isEmpty());
        }
    }
    // Just countable: a long run still counts down.
    const QString long_ = QStringLiteral("9999999999999999m");
    // About 6e17 seconds, below 2^63. Doubles that large lie 128 apart, too coarse to hold one
    // elapsed second, so the check asks for some countdown and no exact one.
    const TimerRun::Face face = TimerRun::face(long_, TimerRun::countablePhases(long_), 1, true);
    ASSERT_TRUE(face.valid);
    EXPECT_FALSE(face.countdown.isEmpty());
}

TEST(TimerRunTest, TheLabelNamesTheKindAndTheText)
{
    const QString text = QStringLiteral("5m");
    EXPECT_EQ(TimerRun::face(text, TimerRun::countablePhases(text), 0, true).accessibleLabel,
              QStringLiteral("Looping timer: 5m"));
    // Text that does not parse still gets a label, with the text as typed.
    EXPECT_EQ(TimerRun::face(QStringLiteral("abc"), std::nullopt, 0, false).accessibleLabel, QStringLiteral("Timer: abc"));
    EXPECT_EQ(TimerRun::symbolName(true), QStringLiteral("repeat"));
    EXPECT_EQ(TimerRun::symbolName(false), QStringLiteral("timer"));
}

} // namespace
