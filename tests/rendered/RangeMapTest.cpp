// The map from a source text to its stylized text: mapping through the
// shifts, and recording a chain of changes of length.

#include "rendered/RangeMap.h"
#include "rendered/RangeMapRecorder.h"

#include <gtest/gtest.h>

#include <random>

using namespace tessaly;

namespace {

using Shifts = QList<RangeMap::Shift>;

// The recording rule as it reads, over a plain list: every change touches
// each later shift. The recorder must give the same shifts.
class ListRecorder {
public:
    void record(qsizetype current, qsizetype change)
    {
        if (change == 0)
            return;
        qsizetype carried = 0;
        for (qsizetype i = shifts.size() - 1; i >= 0; --i) {
            if (shifts[i].position + shifts[i].delta <= current) {
                carried = shifts[i].delta;
                break;
            }
        }
        const qsizetype position = current - carried;
        qsizetype at = 0;
        while (at < shifts.size() && shifts[at].position < position)
            ++at;
        if (at == shifts.size() || shifts[at].position != position)
            shifts.insert(at, {position, at > 0 ? shifts[at - 1].delta : 0});
        for (qsizetype i = at; i < shifts.size(); ++i)
            shifts[i].delta += change;
    }

    Shifts shifts;
};

} // namespace

TEST(RangeMap, MapsPositionsAndRanges)
{
    // 'a  b -> c' became 'a b → c': one blank gone at 2, two units at 5.
    const RangeMap map{{{2, -1}, {5, -2}}};
    const struct {
        Utf16Range source;
        Utf16Range expected;
    } cases[] = {
        {{0, 1}, {0, 1}}, // before every shift
        {{2, 1}, {1, 1}}, // at a shift
        {{8, 1}, {6, 1}}, // "c"
        {{5, 2}, {3, 2}}, // the arrow: both ends move by the shift at 5
        {{1, 7}, {1, 5}}, // across both
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.location << "," << c.source.length);
        EXPECT_EQ(map.map(c.source), c.expected);
    }
    EXPECT_EQ(map.delta(4), -1);
    EXPECT_EQ(RangeMap{}.map(Utf16Range{3, 2}), (Utf16Range{3, 2}));
    // '(c) 2024' became '© 2024': positions before 0 are 0.
    EXPECT_EQ((RangeMap{{{0, -2}}}.map(Utf16Range{0, 3})), (Utf16Range{0, 1}));
    EXPECT_EQ((RangeMap{{{0, -2}}}.map(1)), 0);
    EXPECT_EQ((RangeMap{{{0, -2}}}.map(Utf16Range{1, 1})), (Utf16Range{0, 0}));
}

TEST(RangeMap, MapsTheCharactersOfARangeOntoWhatTheyBecame)
{
    const struct {
        const char *what;
        RangeMap map;
        Utf16Range source;
        Utf16Range expected;
    } cases[] = {
        // 'a  b -> c' became 'a b → c'.
        {"the arrow alone", {{{2, -1}, {5, -2}}}, {5, 2}, {4, 1}},
        {"a word after both", {{{2, -1}, {5, -2}}}, {8, 1}, {6, 1}},
        {"across both", {{{2, -1}, {5, -2}}}, {3, 6}, {2, 5}},
        // 'x (c) y' became 'x © y': a range that starts with the change.
        {"starts with a change", {{{2, -2}}}, {2, 3}, {2, 1}},
        {"ends with a change", {{{2, -2}}}, {0, 5}, {0, 3}},
        {"ends where a change begins", {{{2, -2}}}, {0, 1}, {0, 1}},
        {"after the change", {{{2, -2}}}, {6, 1}, {4, 1}},
        // '(c) 2024' became '© 2024'.
        {"at the start of the text", {{{0, -2}}}, {0, 3}, {0, 1}},
        // 'ab   ' became 'ab': the blanks went at 2.
        {"before blanks that went", {{{2, -3}}}, {0, 2}, {0, 2}},
        // 'a->b' became 'a→b': an end inside the arrow stays before it.
        {"an end inside a change", {{{1, -1}}}, {0, 2}, {0, 1}},
        {"no change", {}, {3, 2}, {3, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.map.mapCharacters(c.source), c.expected);
    }
    // Where both agree and where map() takes in a character before.
    EXPECT_EQ((RangeMap{{{2, -2}}}.map(Utf16Range{6, 1})), (Utf16Range{4, 1}));
    EXPECT_EQ((RangeMap{{{2, -2}}}.map(Utf16Range{2, 3})), (Utf16Range{0, 3}));
}

// Changes given where they begin in the text as it stands, each carried back
// into the source; the expected shifts follow the rule by hand.
TEST(RangeMap, RecordsChangesCarriedBackIntoTheSource)
{
    const struct {
        const char *name;
        QList<std::pair<qsizetype, qsizetype>> changes; // current position, length change
        Shifts expected;
    } cases[] = {
        {"nothing changed", {}, {}},
        {"equal length records nothing", {{3, 0}}, {}},
        {"one collapsed run", {{2, -1}}, {{2, -1}}},
        {"a later change is carried back", {{2, -1}, {4, -1}}, {{2, -1}, {5, -2}}},
        {"an earlier change moves the later shift", {{5, -2}, {1, -1}}, {{1, -1}, {5, -3}}},
        {"a change at a glyph lands on the glyph's shift", {{4, -2}, {2, -1}}, {{4, -3}}},
        {"a change inside replaced text", {{0, -2}, {1, -1}}, {{0, -2}, {3, -3}}},
        // Shift (3, -3) maps to 0, before (2, -1) maps to 1: the last shift in
        // position order whose image is at or before the place counts.
        {"the last shift in order counts, not the greatest image", {{2, -1}, {2, -2}, {1, -1}},
         {{2, -1}, {3, -3}, {4, -4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RangeMapRecorder recorder;
        ListRecorder reference;
        for (const auto &[at, change] : c.changes) {
            recorder.record(at, change);
            reference.record(at, change);
        }
        EXPECT_EQ(reference.shifts, c.expected) << "the hand-worked case disagrees with the rule";
        EXPECT_EQ(recorder.result().shifts, c.expected);
        EXPECT_EQ(recorder.isEmpty(), c.expected.isEmpty());
    }
}

// Long chains, in the order the stylizer records them (passes from left to
// right, one after another) and in any order: the tree gives what the plain
// list gives.
TEST(RangeMap, RecorderAgreesWithTheRuleOnLongChains)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        RangeMapRecorder recorder;
        ListRecorder reference;
        const bool inPasses = seed % 2 == 0;
        qsizetype length = 2000;
        qsizetype cursor = 0;
        for (int i = 0; i < 400 && length > 10; ++i) {
            if (inPasses) {
                cursor += 1 + qsizetype(random() % 12);
                if (cursor >= length)
                    cursor = qsizetype(random() % 5);
            } else {
                cursor = qsizetype(random() % length);
            }
            const qsizetype change = -1 - qsizetype(random() % 3);
            recorder.record(cursor, change);
            reference.record(cursor, change);
            length += change;
        }
        ASSERT_EQ(recorder.result().shifts, reference.shifts);
    }
}
