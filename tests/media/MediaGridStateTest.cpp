// What the cells of one media browser share: loaded thumbnails and the one
// pending delete confirmation.

#include "media/MediaBrowserViewModel.h"
#include "media/MediaGridState.h"
#include "media/ThumbnailCache.h"

#include "MediaFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Runs a MediaGridState against two real picture files in a temporary folder, together with the
// view model and thumbnail cache it is built from. SetUp writes the pictures, gives the model the
// cache before the items, and shortens the confirmation delay. The tests then call the state, wait
// on the event loop where a result comes later, and judge by its signals, the files on disk and
// the model's item list.
class GridState : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<MediaFileItem> items;
        for (const char *name : {"a.png", "b.png"}) {
            MediaFileItem item;
            item.filename = QString::fromLatin1(name);
            item.id = QStringLiteral("media/") + item.filename;
            item.path = dir.filePath(item.filename);
            ASSERT_TRUE(writeBytes(item.path, encoded(filledImage({8, 6}), "PNG")));
            items.append(item);
        }
        model.setThumbnailCache(&cache);
        model.setAllItems(items);
        model.refreshItems();
        // Short enough for the lapse to be waited for in a test, while two presses made back to
        // back still fall within it.
        state.setConfirmDelay(std::chrono::milliseconds(50));
    }
    const MediaFileItem &item(int index) const { return model.allItems().at(index); }

    QTemporaryDir dir;
    ThumbnailCache cache;
    MediaBrowserViewModel model;
    // Built from the model and the cache, so it has to be declared after both; it is also
    // destroyed before them.
    MediaGridState state{model, cache};
};

} // namespace

TEST_F(GridState, ThumbnailsAreAskedOnceAndKeptByItemId)
{
    QSignalSpy arrived(&state, &MediaGridState::thumbnailArrived);
    state.loadThumbnail(item(0));
    // The thumbnail may be ready before the call returns: count, not wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 1; }, 10000));
    EXPECT_EQ(arrived.first().first().toString(), QStringLiteral("media/a.png"));
    EXPECT_EQ(state.thumbnail(QStringLiteral("media/a.png")).size(), QSize(8, 6));
    // A thumbnail already held starts no new load, so nothing is pending straight after the call.
    state.loadThumbnail(item(0));
    EXPECT_EQ(state.pendingThumbnails(), 0);

    // A copy that keeps the id media/b.png but points at no file: the load has to end, leaving a
    // null thumbnail and no second arrival signal.
    MediaFileItem missing = item(1);
    missing.path = dir.filePath(QStringLiteral("gone.png"));
    state.loadThumbnail(missing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.pendingThumbnails() == 0; }, 10000));
    EXPECT_TRUE(state.thumbnail(missing.id).isNull());
    EXPECT_EQ(arrived.count(), 1);
}

TEST_F(GridState, TheSecondPressDeletesAndTheFirstLapses)
{
    QSignalSpy flashes(&state, &MediaGridState::flashRequested);
    state.requestDelete(item(0));
    EXPECT_EQ(state.confirmingDeleteId(), QStringLiteral("media/a.png"));
    // Nothing is pressed while this waits, so an empty id here can only come from the delay
    // running out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.confirmingDeleteId(); }, 10000));

    // Arming another file moves the confirmation; its second press deletes it.
    state.requestDelete(item(0));
    state.requestDelete(item(1));
    EXPECT_EQ(state.confirmingDeleteId(), QStringLiteral("media/b.png"));
    // Taken before the delete, because item(1) refers into the model's list and index 1 is gone
    // once that list has shrunk to one item.
    const QString deleted = item(1).path;
    state.requestDelete(item(1));
    EXPECT_FALSE(state.confirmingDeleteId());
    EXPECT_FALSE(QFile::exists(deleted));
    // Arming, lapsing and moving the confirmation ask for no flash; the one counted here belongs
    // to the delete.
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_FALSE(flashes.first().first().toBool()); // the failure colour
    EXPECT_EQ(model.allItems().size(), 1);
}

TEST_F(GridState, AnImmediateDeleteClearsAPendingConfirmationAndAFailureDoesNotFlash)
{
    QSignalSpy flashes(&state, &MediaGridState::flashRequested);
    state.armDelete(item(1));
    // Copied, with its file removed beforehand, so that the delete itself fails. The confirmation
    // armed above is for the other item and must be cleared even so, and the model keeps both
    // items.
    MediaFileItem vanished = item(0);
    QFile::remove(vanished.path);
    state.performDelete(vanished);
    EXPECT_FALSE(state.confirmingDeleteId());
    EXPECT_EQ(flashes.count(), 0);
    EXPECT_EQ(model.allItems().size(), 2);
}
