// The media browser's widgets: columns, keys, lazily made cells, the header
// and empty state, the chips, and the cells' buttons and menu.

#include "media/widgets/MediaBrowserView.h"
#include "chrome/DrawnTextField.h"
#include "media/widgets/MediaGridCell.h"
#include "media/widgets/MediaGridView.h"

#include "media/MediaBrowserViewModel.h"
#include "media/MediaGridState.h"
#include "media/ThumbnailCache.h"
#include "platform/DesktopServices.h"
#include "themes/Theme.h"

#include "../media/MediaFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Fixture for tests that drive a real MediaBrowserView over a real view model. A test fills the
// model with files(), builds the view with show(), then sends keys through press() or clicks the
// view's own buttons. Results are read from the model, the view's signals, its widgets and the
// recording desktop services, so both directions between view and model are covered.
class BrowserView : public ::testing::Test {
protected:
    // The desktop services are reached through a process-wide pointer, here to a member of this
    // fixture. TearDown() clears it before the members are destroyed, so it does not outlast the
    // object it points to.
    void SetUp() override { DesktopServices::setCurrent(&desktop); }
    void TearDown() override { DesktopServices::setCurrent(nullptr); }

    // `count` pictures on disk, the first `referenced` named by a note.
    void files(int count, int referenced = 0)
    {
        // Makes only the model's items: names are padded to three digits, so index 7 gives
        // media/f007.png. Nothing is written to item.path here; a test that needs the file's bytes
        // writes them itself. Calling this again replaces the whole list, also under a view that
        // is already showing.
        QList<MediaFileItem> items;
        for (int i = 0; i < count; ++i) {
            MediaFileItem item;
            item.filename = QStringLiteral("f%1.png").arg(i, 3, 10, QLatin1Char('0'));
            item.id = QStringLiteral("media/") + item.filename;
            item.path = dir.filePath(item.filename);
            item.fileSize = 1000;
            // Items from this index on have no referencing note and count as orphaned: files(12,
            // 10) leaves two.
            if (i < referenced)
                item.referencingNotes = {{1, QStringLiteral("Note")}};
            items.append(item);
        }
        model.setAllItems(items);
        model.refreshItems();
    }
    MediaBrowserView &show(QSize size = {600, 700})
    {
        // The new view is built before the assignment destroys the previous one, so for a moment
        // both hang on the same model. Every pointer or reference taken from the earlier view is
        // dead after this call and has to be fetched again.
        view = std::make_unique<MediaBrowserView>(model, Theme::named(QStringLiteral("system-light")), nullptr,
                                                  &thumbnails);
        view->resize(size);
        view->show();
        // Layout and other queued work run here, so that callers can read geometry and cells at
        // once.
        QCoreApplication::processEvents();
        return *view;
    }
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event goes straight to the view, whichever child has the focus. A false return means
        // that the view left the key unaccepted, which is how it passes a key on to its
        // surroundings.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }

    QTemporaryDir dir;
    RecordingDesktopServices desktop;
    ThumbnailCache thumbnails;
    MediaBrowserViewModel model;
    // Declared last so that it is destroyed first: the view uses the model and the thumbnail cache
    // above it.
    std::unique_ptr<MediaBrowserView> view;
};

} // namespace

TEST(MediaGridColumns, AsMany160PixelColumnsAsFitAndAtLeastOne)
{
    // 343 and 344 pin the edge: two columns take 320 pixels and another 24 are needed beside them.
    // That is also why 500 gives two, although three bare columns would fit in 480. A width of 0
    // still gives one column, so a grid that has no size yet has a usable count.
    const std::pair<int, int> cases[] = {{500, 2}, {1000, 5}, {100, 1}, {343, 1}, {344, 2}, {0, 1}};
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(MediaGridView::columnCount(width), columns) << width;
}

TEST_F(BrowserView, ReturnInsertsTheSelectionAndPassesOnWithoutOne)
{
    files(3);
    // Without a sort mode there is one untitled section in the order of files(), so the key steps
    // below have predictable targets.
    model.setSortMode(std::nullopt);
    show();
    QSignalSpy inserted(view.get(), &MediaBrowserView::insertRequested);
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_TRUE(press(Qt::Key_Up)); // with nothing selected, the first item
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f000.png"));
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_TRUE(press(Qt::Key_Return));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().first().toString(), QStringLiteral("media/f001.png"));
    EXPECT_FALSE(press(Qt::Key_Space));
}

TEST_F(BrowserView, CtrlFSearchesEscapeClosesTheSearchThenTheBrowser)
{
    files(2);
    show();
    QSignalSpy cancelled(view.get(), &MediaBrowserView::cancelRequested);
    // Ctrl+F has to match exactly: neither an added Shift nor a missing Ctrl may open the search.
    EXPECT_FALSE(press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(press(Qt::Key_F));
    EXPECT_FALSE(model.isSearching());
    EXPECT_TRUE(press(Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(model.isSearching());
    EXPECT_TRUE(view->searchField()->isVisible());
    model.setSearchQuery(QStringLiteral("nothing matches"));
    EXPECT_EQ(view->emptyHint()->text(), QStringLiteral("Try a different search"));
    EXPECT_TRUE(view->emptyState()->isVisible());

    // Escape works in layers. The first press ends the search and empties the query, which brings
    // the files back; only a press with no search open asks to close the browser.
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(model.isSearching());
    EXPECT_TRUE(model.searchQuery().isEmpty());
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(cancelled.count(), 1);
}

TEST_F(BrowserView, DownAndUpMoveByTheColumnCount)
{
    files(10);
    model.setSortMode(std::nullopt);
    show({520, 700}); // three columns
    ASSERT_EQ(view->gridColumnCount(), 3);
    // Ten files in three columns leave f009 alone in the last row. Down from index 7 would reach
    // 10, past the end, so it stops at 9; Up then goes from 9 to 6. The two keys therefore do not
    // undo each other here.
    model.setSelectedItemId(QStringLiteral("media/f007.png"));
    press(Qt::Key_Down);
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f009.png"));
    press(Qt::Key_Up);
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f006.png"));
}

TEST_F(BrowserView, OnlyCellsNearTheVisiblePartExistAndScrollingMakesOthers)
{
    files(300);
    model.setSortMode(std::nullopt);
    show();
    const auto &cells = view->grid().cells();
    EXPECT_GT(cells.size(), 0);
    // A loose bound: it need only be far below 300 to show that cells are not made for all files,
    // while leaving room for some beyond the visible rows.
    EXPECT_LT(cells.size(), 60);
    EXPECT_FALSE(cells.contains(QStringLiteral("media/f299.png")));
    model.setSelectedItemId(QStringLiteral("media/f299.png")); // scrolls to it
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grid().cells().contains(QStringLiteral("media/f299.png")));
    EXPECT_FALSE(view->grid().cells().contains(QStringLiteral("media/f000.png")));
}

TEST_F(BrowserView, HeaderCountsAndEmptyState)
{
    files(12, 10);
    show();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("12 files"));
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("12 KB"));
    view->orphanedChip()->click();
    EXPECT_TRUE(model.showOrphanedOnly());
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2 orphaned files"));

    // The orphaned filter stays on while the items are replaced. All three new files are
    // referenced, so the count is zero, and with no query the hint is the one about adding images,
    // not the one about searching.
    files(3, 3);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("0 orphaned files"));
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->emptyHint()->text(), QStringLiteral("Add images to your notes with the @ prefix"));
}

TEST_F(BrowserView, TheEmptyStatesTitleAndHintStandTogetherInTheMiddle)
{
    for (const QSize size : {QSize(420, 640), QSize(1200, 800)}) {
        SCOPED_TRACE(size.width());
        files(0);
        show(size);
        const QRect title = view->emptyTitle()->geometry();
        const QRect hint = view->emptyHint()->geometry();
        EXPECT_EQ(title.height(), view->emptyTitle()->sizeHint().height());
        // QRect::bottom() is the last row inside the rectangle, so one more is subtracted to get
        // the gap of 8 pixels.
        EXPECT_EQ(hint.top() - title.bottom() - 1, 8);
        // The pair's middle is the browser's, within a pixel of rounding.
        EXPECT_LE(std::abs((title.top() + hint.bottom()) - (view->height() - 1)), 2);
    }
}

TEST_F(BrowserView, ASelectionMadeWhileHiddenScrollsOnlyWhenItsCellIsOutOfView)
{
    files(40);
    // The window makes its browser hidden and shows it later: a file chosen
    // in between, while the grid has no size of its own yet, moves nothing.
    view = std::make_unique<MediaBrowserView>(model, Theme::named(QStringLiteral("system-light")), nullptr,
                                              &thumbnails);
    model.setSelectedItemId(QStringLiteral("media/f001.png"));
    view->resize(420, 640);
    view->show();
    QCoreApplication::processEvents();
    QScrollBar *bar = view->grid().verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);

    // Cleared so that the view built next starts without a selection, as the baseline for the hide
    // and show steps.
    model.setSelectedItemId(std::nullopt);
    show({420, 640});
    bar = view->grid().verticalScrollBar();
    // The content widget's origin moves up as the grid scrolls. Its position within the view
    // therefore shows both scrolling and any shift of the grid itself, which the scroll bar's
    // value alone would miss.
    const QRect firstTitle(view->grid().widget()->mapTo(view.get(), QPoint()), QSize(1, 1));
    ASSERT_EQ(bar->value(), 0);

    // The browser closed and opened again with the first file selected: its
    // cell was in full view, so nothing moves and the section's title stays
    // below the chips.
    view->hide();
    model.setSelectedItemId(QStringLiteral("media/f000.png"));
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view->grid().widget()->mapTo(view.get(), QPoint()), firstTitle.topLeft());

    // A new browser over a model that has a selection starts at the top too.
    show({420, 640});
    EXPECT_EQ(view->grid().verticalScrollBar()->value(), 0);

    // The last file, chosen while hidden, is brought into view on showing.
    view->hide();
    model.setSelectedItemId(QStringLiteral("media/f039.png"));
    view->show();
    QCoreApplication::processEvents();
    bar = view->grid().verticalScrollBar();
    // The cell's rectangle is in the content's coordinates, so the visible part runs from the
    // bar's value down to that value plus the viewport's height.
    const QRect cell = view->grid().itemRect(QStringLiteral("media/f039.png"));
    EXPECT_GE(cell.top(), bar->value());
    EXPECT_LE(cell.bottom(), bar->value() + view->grid().viewport()->height());
}

TEST_F(BrowserView, NoCellLiesUnderTheOpenSearch)
{
    files(40);
    show({420, 640});
    // Kept to prove later that closing the search restores exactly this geometry.
    const QRect full = view->grid().viewport()->geometry();
    ASSERT_TRUE(press(Qt::Key_F, Qt::ControlModifier));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->searchBar()->isVisible());
    const QWidget *viewport = view->grid().viewport();
    const int viewportBottom = viewport->mapTo(view.get(), QPoint(0, viewport->height() - 1)).y();
    EXPECT_LT(viewportBottom, view->searchBar()->geometry().top());
    // Scrolled to the end, the last row still ends above the bar.
    view->grid().verticalScrollBar()->setValue(view->grid().verticalScrollBar()->maximum());
    // Mapped through the content widget, the cell's bottom includes the scroll offset and can be
    // compared with the search bar, whose geometry is in the view's coordinates.
    const QRect last = view->grid().itemRect(QStringLiteral("media/f039.png"));
    const int lastBottom = view->grid().widget()->mapTo(view.get(), last.bottomLeft()).y();
    EXPECT_LT(lastBottom, view->searchBar()->geometry().top());

    // Closing the search gives the grid its full height again.
    ASSERT_TRUE(press(Qt::Key_Escape));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->grid().viewport()->geometry(), full);
}

TEST_F(BrowserView, AChipPicksItsGroupingAndASecondClickClearsIt)
{
    files(2);
    show();
    QPushButton *date = view->sortChips().at(1);
    EXPECT_EQ(date->text(), QStringLiteral("Date"));
    date->click();
    EXPECT_EQ(model.sortMode(), MediaBrowserViewModel::SortMode::date);
    date->click();
    EXPECT_FALSE(model.sortMode());
    ASSERT_EQ(model.sections().size(), 1);
    EXPECT_TRUE(model.sections().first().title.isEmpty());
}

TEST_F(BrowserView, TheSelectedCellOffersInsertRevealAndATwoStepDelete)
{
    files(2);
    // Real files are needed here, because the delete step is checked on disk.
    for (const MediaFileItem &item : model.allItems())
        ASSERT_TRUE(writeBytes(item.path, encoded(filledImage({4, 4}), "PNG")));
    model.setSortMode(std::nullopt);
    show();
    QSignalSpy inserted(view.get(), &MediaBrowserView::insertRequested);
    QSignalSpy flashes(view.get(), &MediaBrowserView::flashRequested);
    MediaGridCell *cell = view->grid().cells().value(QStringLiteral("media/f001.png"));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->insertButton()->isVisible());
    QTest::mouseDClick(cell, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f001.png"));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().first().toString(), QStringLiteral("media/f001.png"));

    // Looked up again because the double click changed the selection, and the grid may have made
    // its cells anew. The selected cell is taller than its neighbour, and its buttons show only in
    // that state.
    cell = view->grid().cells().value(QStringLiteral("media/f001.png"));
    ASSERT_TRUE(cell->insertButton()->isVisible());
    EXPECT_GT(cell->height(), view->grid().cells().value(QStringLiteral("media/f000.png"))->height());
    cell->revealButton()->click();
    EXPECT_EQ(desktop.revealed(), QStringList{model.allItems().at(1).path});

    // The first click only asks for confirmation through the button's text; the second one
    // deletes.
    cell->deleteButton()->click();
    EXPECT_EQ(cell->deleteButton()->text(), QStringLiteral("Sure?"));
    // Taken before the second click, after which the item can no longer be expected at this index.
    const QString path = model.allItems().at(1).path;
    cell->deleteButton()->click();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_FALSE(flashes.first().first().toBool());
    EXPECT_FALSE(view->grid().cells().contains(QStringLiteral("media/f001.png")));
    // With the selected file gone, the selection moves to the one that remains instead of becoming
    // empty.
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f000.png"));
}

TEST(MediaGridCellMenu, NamesTheFileManager)
{
    // The lists are compared in order, so moving an entry fails this test as much as renaming one.
    EXPECT_EQ(MediaGridCell::contextMenuTexts(),
              (QStringList{QStringLiteral("Insert"), QStringLiteral("Show in File Manager"), QString(),
                           QStringLiteral("Delete")}));
}
