/*
 * Exercises a list of line heights that tells where each line's top lies, which line covers a
 * given height, how tall the whole is and how many lines still carry an estimate. The tests build
 * a list with reset, change it with set or replace, and compare what it then reports with sums
 * worked by hand or with a plain vector. The heights used are multiples of a quarter, which qreal
 * adds without rounding, so exact comparison is sound; a height such as 0.1 would break that.
 */
#include "editor/LineHeights.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

using namespace tessaly;

namespace {

// Lines 10, 20.5, 30 and 5 high, all measured: tops 0, 10, 30.5, 60.5;
// total 65.5.
LineHeights fourLines()
{
    // The four lines start as estimates 1 high, and the loop overwrites each one, so the list
    // handed back has no estimate left.
    LineHeights heights;
    heights.reset(4, 1);
    const qreal measured[] = {10, 20.5, 30, 5};
    for (int line = 0; line < 4; ++line)
        heights.set(line, measured[line], LineHeights::State::measured);
    return heights;
}

} // namespace

TEST(LineHeightsTest, PlacesLinesAndFindsTheLineAtAHeight)
{
    const LineHeights heights = fourLines();
    EXPECT_EQ(heights.top(0), 0);
    EXPECT_EQ(heights.top(1), 10);
    EXPECT_EQ(heights.top(2), 30.5);
    EXPECT_EQ(heights.top(3), 60.5);
    EXPECT_EQ(heights.total(), 65.5);

    const struct {
        qreal y;
        int line;
    } cases[] = {{-50, 0}, {0, 0}, {9.9, 0}, {10, 1}, {30.4, 1}, {30.5, 2}, {60.49, 2},
                 {60.5, 3}, {65.4, 3}, {65.5, 3}, {1e9, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(heights.lineAt(c.y), c.line) << "y " << c.y;

    // With no lines there is nothing to go to, so the answer is -1 rather than a nearest line.
    EXPECT_EQ(LineHeights().lineAt(0), -1);
    EXPECT_EQ(LineHeights().total(), 0);
}

TEST(LineHeightsTest, MeasuresReplaceEstimatesAndTheNextEstimateIsFoundFromAnyLine)
{
    LineHeights heights;
    heights.reset(5, 20);
    EXPECT_EQ(heights.estimatedCount(), 5);
    EXPECT_EQ(heights.total(), 100);

    heights.set(1, 44, LineHeights::State::measured);
    heights.set(3, 44, LineHeights::State::kept);
    // A kept height counts as known just like a measured one: 5 - 2 leaves 3 estimates. The total
    // is 20 + 44 + 20 + 44 + 20 = 148.
    EXPECT_EQ(heights.estimatedCount(), 3);
    EXPECT_EQ(heights.total(), 148);
    EXPECT_EQ(heights.top(4), 128);
    EXPECT_EQ(heights.nextEstimated(1), 2);
    EXPECT_EQ(heights.nextEstimated(3), 4);

    // Measured again, or measured to another height: counted once.
    heights.set(1, 50, LineHeights::State::kept);
    // The height equals the estimate here, so the total stays put and the change of state alone
    // must lower the count.
    heights.set(0, 20, LineHeights::State::measured);
    heights.set(2, 20, LineHeights::State::measured);
    EXPECT_EQ(heights.estimatedCount(), 1);
    EXPECT_EQ(heights.total(), 154);
    // Past the last estimate the search starts over from the first line.
    heights.set(4, 10, LineHeights::State::measured);
    heights.set(0, 20, LineHeights::State::estimated);
    EXPECT_EQ(heights.nextEstimated(3), 0);
    heights.set(0, 20, LineHeights::State::measured);
    EXPECT_EQ(heights.estimatedCount(), 0);
    EXPECT_EQ(heights.nextEstimated(0), -1);
}

TEST(LineHeightsTest, AnEditEstimatesTheLinesItTouchedAndMovesTheOthers)
{
    const struct {
        const char *name;
        // The oldCount lines from first on give way to newCount estimated ones.
        int first, oldCount, newCount;
        std::vector<qreal> heights;
        int estimated;
    } cases[] = {
        // Typing inside line 1: it alone is measured anew.
        {"inside a line", 1, 1, 1, {10, 7, 30, 5}, 1},
        // Return in line 1: lines 1 and 2 are new, the old 2 and 3 move down.
        {"a line split", 1, 1, 2, {10, 7, 7, 30, 5}, 2},
        // Lines 1 to 3 joined into one.
        {"lines joined", 1, 3, 1, {10, 7}, 1},
        // A paste of three lines over the last line.
        {"lines added at the end", 3, 1, 4, {10, 20.5, 30, 7, 7, 7, 7}, 4},
        // The whole text replaced by one line.
        {"everything", 0, 4, 1, {7}, 1},
    };
    for (const auto &c : cases) {
        LineHeights heights = fourLines();
        // 7 is none of the heights in fourLines(), so a new line in the wrong place shows up as a
        // wrong height.
        heights.replace(c.first, c.oldCount, c.newCount, 7);
        ASSERT_EQ(heights.count(), int(c.heights.size())) << c.name;
        qreal top = 0;
        for (int line = 0; line < heights.count(); ++line) {
            EXPECT_EQ(heights.height(line), c.heights[std::size_t(line)]) << c.name << " line " << line;
            EXPECT_EQ(heights.top(line), top) << c.name << " line " << line;
            EXPECT_EQ(heights.lineAt(top), line) << c.name << " line " << line;
            top += heights.height(line);
        }
        EXPECT_EQ(heights.total(), top) << c.name;
        // Lines outside the edit keep their measured state, so the estimates are exactly the new
        // lines.
        EXPECT_EQ(heights.estimatedCount(), c.estimated) << c.name;
        EXPECT_EQ(heights.state(c.first), LineHeights::State::estimated) << c.name;
    }
}

// The sums against a plain list through many random changes: a fault in
// the tree's upkeep shows on some line sooner or later.
TEST(LineHeightsTest, StaysTrueToAPlainListThroughRandomEdits)
{
    // A fixed seed gives the same edits on each run, so a failure can be repeated.
    QRandomGenerator random(59);
    LineHeights heights;
    heights.reset(37, 20);
    std::vector<qreal> plain(37, 20);
    for (int round = 0; round < 400; ++round) {
        const int line = random.bounded(int(plain.size()));
        if (round % 5 == 0) {
            const int oldCount = 1 + random.bounded(std::min<int>(4, int(plain.size()) - line));
            const int newCount = 1 + random.bounded(4);
            heights.replace(line, oldCount, newCount, 20);
            plain.erase(plain.begin() + line, plain.begin() + line + oldCount);
            plain.insert(plain.begin() + line, std::size_t(newCount), 20);
        } else {
            // Gives 0.25 to 99.75. A height of 0 would leave the line without a middle of its own
            // for the lineAt check below.
            const qreal height = random.bounded(1, 400) / 4.0;
            heights.set(line, height, LineHeights::State::measured);
            plain[std::size_t(line)] = height;
        }
        ASSERT_EQ(heights.count(), int(plain.size()));
        qreal top = 0;
        for (int i = 0; i < heights.count(); ++i) {
            ASSERT_EQ(heights.top(i), top) << "round " << round << " line " << i;
            ASSERT_EQ(heights.lineAt(top + plain[std::size_t(i)] / 2), i) << "round " << round << " line " << i;
            top += plain[std::size_t(i)];
        }
        ASSERT_EQ(heights.total(), top);
    }
}
