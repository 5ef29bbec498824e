/*
 * Checks that completion results, kept by line number, follow their lines while the text is edited
 * after a sync. reset takes the synced map, each linesReplaced call moves the results in it, and
 * results returns the map as it now stands.
 */
#include "editor/MovingCompletionResults.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(MovingCompletionResults, ResultsStayOnTheirLinesThroughEdits)
{
    // Completions on lines 2, 5 and 9 of the synced text.
    const QMap<int, bool> synced{{2, true}, {5, false}, {9, true}};
    struct Case {
        const char *edit;
        int first;
        int oldCount;
        int newCount;
        QMap<int, bool> expected;
    };
    const Case cases[] = {
        {"typing within line 5", 5, 1, 1, synced},
        {"Return at the end of line 3", 3, 1, 2, {{2, true}, {6, false}, {10, true}}},
        {"Return in the completion line 5", 5, 1, 2, {{2, true}, {5, false}, {10, true}}},
        {"Backspace joining lines 4 and 5", 4, 2, 1, {{2, true}, {8, true}}},
        {"pasting three lines over line 0", 0, 1, 3, {{4, true}, {7, false}, {11, true}}},
        {"deleting lines 1 to 6", 1, 6, 1, {{4, true}}},
        {"an edit below every completion", 12, 1, 4, synced},
        {"counts below 1 count as 1", 7, 0, 2, {{2, true}, {5, false}, {10, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        MovingCompletionResults results;
        results.reset(synced);
        results.linesReplaced(c.first, c.oldCount, c.newCount);
        EXPECT_EQ(results.results(), c.expected);
    }
}

TEST(MovingCompletionResults, EditsAddUpAndAResetStartsOver)
{
    MovingCompletionResults results;
    results.reset({{3, true}});
    results.linesReplaced(0, 1, 2); // Return on line 0
    results.linesReplaced(1, 1, 3); // two more
    EXPECT_EQ(results.results(), (QMap<int, bool>{{6, true}}));
    // The edits are undone in reverse order, so the line goes from 6 to 4 and back to 3.
    results.linesReplaced(1, 3, 1); // taken back
    results.linesReplaced(0, 2, 1);
    EXPECT_EQ(results.results(), (QMap<int, bool>{{3, true}}));
    results.reset({{0, false}});
    EXPECT_EQ(results.results(), (QMap<int, bool>{{0, false}}));
}

} // namespace
