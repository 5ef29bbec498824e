/*
 * Checks listEdits, which turns one list of distinct keys into another by removing runs, inserting
 * single rows and moving single rows. The steps are replayed one after another on the old list, so
 * each names rows as the steps before it left them, and the result must equal the new list.
 * Hand-made changes also pin the number of steps, random ones try many shapes, and the last test
 * covers the limit above which no steps are given.
 */
#include "browser/ListEdits.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <numeric>

using namespace tessaly;

namespace {

// Replays the steps as a model would, checking each names rows that exist.
QList<qint64> applied(QList<qint64> list, const QList<ListEdit> &edits, const QList<qint64> &to)
{
    for (const ListEdit &edit : edits) {
        switch (edit.kind) {
        case ListEdit::Kind::remove:
            EXPECT_TRUE(edit.first >= 0 && edit.first <= edit.last && edit.last < list.size());
            list.remove(edit.first, edit.last - edit.first + 1);
            break;
        case ListEdit::Kind::insert:
            EXPECT_TRUE(edit.first >= 0 && edit.first <= list.size());
            // source is a position in the new list, where the inserted key is looked up.
            list.insert(edit.first, to.at(edit.source));
            break;
        case ListEdit::Kind::move:
            // What beginMoveRows refuses: a move onto itself.
            EXPECT_TRUE(edit.first >= 0 && edit.first < list.size() && edit.before >= 0 && edit.before <= list.size());
            EXPECT_NE(edit.before, edit.first);
            EXPECT_NE(edit.before, edit.first + 1);
            // before names a gap in the list while the row is still in it, but QList::move wants
            // the final index. Moving row 0 of ten to the end has before 10 and lands at 9.
            list.move(edit.first, edit.before > edit.first ? edit.before - 1 : edit.before);
            break;
        }
    }
    return list;
}

QList<qint64> range(int n)
{
    QList<qint64> list(n);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

TEST(ListEditsTest, FewestStepsForTheChangesOfADelivery)
{
    QList<qint64> toTop = range(10);
    toTop.move(7, 0);
    QList<qint64> toBottom = range(10);
    toBottom.move(0, 9);
    QList<qint64> trashed = range(10);
    trashed.remove(4);
    QList<qint64> created = range(10);
    created.insert(3, 100);
    QList<qint64> swapped = range(10);
    swapped.swapItemsAt(2, 6);
    const QList<qint64> headerAndNote = {50, 3, 0, 1, 2, 4}; // a new section's header and its note
    // A run of removed rows is one step, but inserted rows take one each: three rows from nothing
    // make three steps. Reversing four rows leaves one where it is and moves three.
    const struct {
        const char *name;
        QList<qint64> from;
        QList<qint64> to;
        int steps;
        int moves;
    } cases[] = {
        {"same", range(10), range(10), 0, 0},
        {"one to the top", range(10), toTop, 1, 1},
        {"first to the bottom", range(10), toBottom, 1, 1},
        {"one trashed", range(10), trashed, 1, 0},
        {"a run trashed", range(10), {0, 1, 7, 8, 9}, 1, 0},
        {"one created", range(10), created, 1, 0},
        {"two swapped", range(10), swapped, 2, 2},
        {"reversed", range(4), {3, 2, 1, 0}, 3, 3},
        {"from nothing", {}, range(3), 3, 0},
        {"to nothing", range(3), {}, 1, 0},
        {"new header before a moved note", range(5), headerAndNote, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<ListEdit>> edits = listEdits(c.from, c.to, 64);
        ASSERT_TRUE(edits.has_value());
        EXPECT_EQ(applied(c.from, *edits, c.to), c.to);
        EXPECT_EQ(edits->size(), c.steps);
        EXPECT_EQ(std::count_if(edits->cbegin(), edits->cend(),
                                [](const ListEdit &edit) { return edit.kind == ListEdit::Kind::move; }),
                  c.moves);
    }
}

TEST(ListEditsTest, AnyChangeWithinTheLimitIsReplayedExactly)
{
    // A fixed seed, so a failing round fails again on the next run.
    QRandomGenerator random(18);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int size = int(random.bounded(0, 40));
        const QList<qint64> from = range(size);
        QList<qint64> to;
        for (const qint64 key : from) {
            if (random.bounded(6) != 0)
                to.push_back(key);
        }
        for (int moves = int(random.bounded(4)); moves > 0 && to.size() > 1; --moves)
            to.move(int(random.bounded(int(to.size()))), int(random.bounded(int(to.size()))));
        // New keys start at 1001, above the old ones, which stay under 40, so no key occurs twice.
        for (int added = int(random.bounded(3)); added > 0; --added)
            to.insert(int(random.bounded(int(to.size()) + 1)), 1000 + round * 10 + added);
        const std::optional<QList<ListEdit>> edits = listEdits(from, to, 1000);
        ASSERT_TRUE(edits.has_value());
        EXPECT_EQ(applied(from, *edits, to), to);
    }
}

TEST(ListEditsTest, TooManyStepsAreLeftToTheCaller)
{
    // Only one row of a reversed list can stay, so 99 moves are needed, more than the limit of 64.
    QList<qint64> reversed = range(100);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_FALSE(listEdits(range(100), reversed, 64).has_value());
    // Many rows gone in one run are one step.
    EXPECT_EQ(listEdits(range(100), range(3), 64)->size(), 1);
}

} // namespace
