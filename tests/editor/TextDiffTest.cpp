/*
 * Runs a table of text pairs through TextDiff::middleReplacement and compares the single edit it
 * returns, and the selection carried into the new text, with what each row expects.
 */
#include "editor/TextDiff.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

TEST(TextDiff, ReplacesOnlyTheChangedMiddleAndCarriesTheSelection)
{
    struct Case {
        const char *name;
        QString from;
        QString to;
        TextRange selection;
        // The range counts UTF-16 units of the old text, the selection those of the new one, each
        // as start and length: in "middle word" {8, 5} becomes {6, 5}, since three units shrank to
        // one.
        TextEdit expected;
    };
    // The two differ only in their low surrogate, so comparing unit by unit would give {2, 1} in
    // the surrogate row, half a letter.
    const QString smile = QStringLiteral("😀");   // D83D DE00
    const QString grin = QStringLiteral("😁");    // D83D DE01
    const std::vector<Case> cases{
        {"equal texts", "abc", "abc", {1, 1}, {{3, 0}, "", {1, 1}}},
        {"middle word", "one two three", "one 2 three", {8, 5}, {{4, 3}, "2", {6, 5}}},
        {"selection before stays", "one two", "one 2", {0, 3}, {{4, 3}, "2", {0, 3}}},
        {"selection inside clamps to the new middle", "one two three", "one 2 three", {5, 1},
         {{4, 3}, "2", {5, 0}}},
        {"selection across the change", "abcdef", "abXYZdef", {1, 4}, {{2, 1}, "XYZ", {1, 6}}},
        // A caret where the text grows stays before the new text.
        {"append", "abc", "abcde", {3, 0}, {{3, 0}, "de", {3, 0}}},
        {"everything", "abc", "", {1, 2}, {{0, 3}, "", {0, 0}}},
        {"selection beyond the old text", "abc", "ab", {7, 4}, {{2, 1}, "", {2, 0}}},
        // Emoji sharing their high surrogate: the edit takes the whole pair.
        {"surrogate pair kept whole", "a" + smile + "b", "a" + grin + "b", {0, 0},
         {{1, 2}, grin, {0, 0}}},
        {"repeated runs", "aaa", "aaaa", {3, 0}, {{3, 0}, "a", {3, 0}}},
    };
    for (const Case &c : cases) {
        const TextEdit edit = TextDiff::middleReplacement(c.from, c.to, c.selection);
        EXPECT_EQ(edit.range, c.expected.range) << c.name;
        EXPECT_EQ(edit.replacement, c.expected.replacement) << c.name;
        EXPECT_EQ(edit.selection, c.expected.selection) << c.name;
        // Holds range and replacement to each other, whatever the row expects.
        EXPECT_EQ(edit.appliedTo(c.from), c.to) << c.name;
    }
}
