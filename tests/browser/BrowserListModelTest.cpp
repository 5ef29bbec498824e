/*
 * Checks that BrowserListModel turns the lists of a NoteListViewModel into rows: section headers,
 * notes, search results and the trash. A test stores notes at chosen ages in a real database under
 * a manual clock, starts the observation, and lets the event loop bring the lists before it reads
 * the rows. Each later database write needs another delivery before the rows show it, while
 * searching and opening the trash act on the rows at once.
 */
#include "browser/BrowserListModel.h"

#include "browser/NoteListViewModel.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/WindowContext.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// The members are built from top to bottom, each from those above it, and destroyed in reverse, so
// the rows go before the lists they read and the database goes after both.
struct BrowserListModelTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    ManualClock clock{QDateTime(QDate(2026, 6, 10), QTime(12, 0), QTimeZone::utc())};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), clock, &settings};
    WindowContext context{db, settings};
    NoteListViewModel notes{context};
    BrowserListModel rows{notes};

    void SetUp() override { notes.setTimeZone(QTimeZone::utc()); }

    // Turns the clock back for the save, because a saved note is stamped with the clock's time,
    // and forward again so that the sections are reckoned from 10 June. With daysAgo 30 the note
    // is dated 11 May and falls under Earlier.
    qint64 store(const QString &title, int daysAgo, bool pinned = false, const QString &text = {})
    {
        const QDateTime now = clock.now();
        clock.set(now.addDays(-daysAgo));
        Note note(title, clock);
        note.isPinned = pinned;
        note.rawText = text;
        db.saveNote(note);
        clock.set(now);
        return *note.id;
    }
    // Waits until both lists have been delivered after the last write.
    void deliver()
    {
        QSignalSpy live(&notes, &NoteListViewModel::notesChanged);
        QSignalSpy trash(&notes, &NoteListViewModel::trashedNotesChanged);
        ASSERT_TRUE(live.wait(10000));
        // Every write refreshes both; the trash's delivery follows the live one.
        if (trash.isEmpty()) {
            // Waits only when nothing has come yet: wait() wants a new signal, so after one that
            // had already arrived it would run into its timeout.
            ASSERT_TRUE(trash.wait(10000));
        }
    }
    QStringList shown() const
    {
        QStringList lines;
        for (int i = 0; i < rows.rowCount(); ++i)
            lines << rows.index(i).data().toString();
        return lines;
    }
};

TEST_F(BrowserListModelTest, RowsFollowSectionsSearchAndTheTrash)
{
    store(QStringLiteral("Old"), 30, false, QStringLiteral("milk"));
    store(QStringLiteral("Fresh"), 0);
    store(QStringLiteral("Kept"), 40, true);
    const qint64 gone = store(QStringLiteral("Gone"), 2);
    db.trashNote(gone, 30);
    notes.startObserving();
    deliver();
    EXPECT_EQ(shown(), (QStringList{"Pinned", "Kept", "Today", "Fresh", "Earlier", "Old", "Trash (1)"}));

    rows.setTrashExpanded(true);
    EXPECT_EQ(shown().last(), QStringLiteral("Gone"));
    // The open trash adds row 7 below its header, yet its note stays out of rowOfNote and
    // displayedNoteIds, which cover live notes only: Kept, Fresh and Old.
    EXPECT_EQ(rows.kind(int(shown().size()) - 1), BrowserListModel::Kind::trashedNote);
    EXPECT_EQ(rows.rowOfNote(gone), -1);
    EXPECT_EQ(rows.displayedNoteIds().size(), 3);

    // Searching drops the headers and the trash even before a query is typed.
    notes.setSearching(true);
    EXPECT_EQ(shown(), (QStringList{"Kept", "Fresh", "Old"}));
    notes.setSearchQuery(QStringLiteral("milk"));
    EXPECT_EQ(shown(), QStringList{"Old"});
    EXPECT_EQ(rows.index(0).data(BrowserListModel::snippetRole).toString(), QStringLiteral("milk"));
    EXPECT_EQ(rows.index(0).data(BrowserListModel::matchCountRole).toInt(), 1);
}

TEST_F(BrowserListModelTest, TheTrashStartsCollapsedEachTimeItIsShownAnew)
{
    store(QStringLiteral("Kept"), 0);
    const qint64 gone = store(QStringLiteral("Gone"), 2);
    const qint64 later = store(QStringLiteral("Later"), 3);
    db.trashNote(gone, 30);
    notes.startObserving();
    deliver();
    QSignalSpy expanded(&rows, &BrowserListModel::trashExpandedChanged);

    // A search hides the section; when it ends the section is shown closed.
    rows.setTrashExpanded(true);
    notes.setSearching(true);
    EXPECT_FALSE(rows.isTrashExpanded());
    notes.setSearching(false);
    EXPECT_FALSE(rows.isTrashExpanded());
    EXPECT_EQ(shown().last(), QStringLiteral("Trash (1)"));
    // Two signals: one for opening, one for the close that the search brought. Ending the search
    // changes nothing, so it adds none.
    EXPECT_EQ(expanded.count(), 2);
    EXPECT_FALSE(expanded.last().first().toBool());

    // So does an emptied trash when the next note is trashed.
    rows.setTrashExpanded(true);
    db.restoreNote(gone);
    deliver();
    EXPECT_FALSE(rows.isTrashExpanded());
    db.trashNote(later, 30);
    deliver();
    EXPECT_EQ(shown().last(), QStringLiteral("Trash (1)"));
    EXPECT_FALSE(rows.isTrashExpanded());

    // While the section stays shown, it stays as the user left it.
    rows.setTrashExpanded(true);
    // A later deletion time puts Gone above Later in the trash, which lists the newest deletion
    // first.
    clock.advance(5);
    db.trashNote(gone, 30);
    deliver();
    EXPECT_TRUE(rows.isTrashExpanded());
    EXPECT_EQ(shown().mid(shown().size() - 3), (QStringList{"Trash (2)", "Gone", "Later"}));
}

TEST_F(BrowserListModelTest, DeliveriesKeepRowsAndMoveThemWithTheirNotes)
{
    const qint64 first = store(QStringLiteral("First"), 0);
    const qint64 second = store(QStringLiteral("Second"), 0);
    clock.advance(10);
    // Fetched with its id, so saving it updates the stored note; its later time puts First above
    // Second, which was stored in the same moment.
    Note open = *db.fetchNote(first);
    db.saveNote(open);
    notes.startObserving();
    deliver();
    ASSERT_EQ(shown(), (QStringList{"Today", "First", "Second"}));
    const QPersistentModelIndex kept(rows.index(rows.rowOfNote(first)));

    // A save of the open note in place: data changes, rows stay.
    QSignalSpy layout(&rows, &BrowserListModel::layoutChanged);
    QSignalSpy changed(&rows, &BrowserListModel::dataChanged);
    clock.advance(10);
    open.title = QStringLiteral("First, renamed");
    db.saveNote(open);
    deliver();
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(kept.row(), 1);
    EXPECT_EQ(kept.data().toString(), QStringLiteral("First, renamed"));

    // Another note moves above it: one move, and the persistent index
    // follows its note.
    QSignalSpy moved(&rows, &BrowserListModel::rowsMoved);
    clock.advance(10);
    Note other = *db.fetchNote(second);
    db.saveNote(other);
    deliver();
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(shown(), (QStringList{"Today", "Second", "First, renamed"}));
    EXPECT_EQ(kept.row(), 2);
    EXPECT_EQ(kept.data(BrowserListModel::noteIdRole).toLongLong(), first);

    // Its note gone, the index is no longer valid.
    db.trashNote(first, 30);
    deliver();
    EXPECT_FALSE(kept.isValid());
}

} // namespace
