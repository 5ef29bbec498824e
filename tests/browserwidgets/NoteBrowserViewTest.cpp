#include "browser/widgets/NoteBrowserView.h"

#include "browser/BrowserListModel.h"
#include "browser/NoteListViewModel.h"
#include "chrome/AnimatedValue.h"
#include "chrome/DrawnTextField.h"
#include "chrome/HoverToolbar.h"
#include "chrome/TintedCard.h"
#include "platform/ManualClock.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ColourEmojiFont.h"
#include "Contrast.h"
#include "PixelSearch.h"

#include <functional>

using namespace tessaly;
using namespace std::chrono_literals;

namespace {

struct NoteBrowserViewTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    ManualClock clock{QDateTime(QDate(2026, 6, 10), QTime(12, 0), QTimeZone::utc())};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), clock, &settings};
    WindowContext context{db, settings};
    NoteListViewModel notes{context};
    NoteBrowserView browser{notes, Theme::named(QStringLiteral("system-light"))};
    QList<qint64> ids;

    void SetUp() override
    {
        notes.setTimeZone(QTimeZone::utc());
        browser.resize(420, 640);
        browser.show();
    }
    // Notes A, B, C: C is the newest, so the list reads C, B, A.
    void storeThree()
    {
        for (const char *title : {"A", "B", "C"}) {
            clock.advance(1);
            Note note(QString::fromUtf8(title), clock);
            db.saveNote(note);
            ids.push_front(*note.id);
        }
        notes.startObserving();
        deliver();
    }
    // "Note 0" to "Note N-1", the last the newest, so the list reads from
    // the last down.
    void storeNumbered(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(1);
            Note note(QStringLiteral("Note %1").arg(i), clock);
            db.saveNote(note);
            ids.push_front(*note.id);
        }
        notes.startObserving();
        deliver();
    }
    void deliver()
    {
        QSignalSpy live(&notes, &NoteListViewModel::notesChanged);
        ASSERT_TRUE(live.wait(10000));
        QCoreApplication::processEvents();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : browser.list();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    static void dropClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(NoteBrowserViewTest, ArrowsMoveTheHighlightWithinTheShownNotes)
{
    storeThree();
    browser.list()->setFocus();
    press(Qt::Key_Down);
    EXPECT_EQ(browser.highlightedNoteId(), ids[0]);
    // 999 stands for a highlight the list does not show (a search hid it).
    const struct {
        int key;
        std::optional<qint64> before;
        std::optional<qint64> after;
    } cases[] = {
        {Qt::Key_Down, 999, ids[0]},    {Qt::Key_Up, 999, ids[2]},      {Qt::Key_Down, ids[0], ids[1]},
        {Qt::Key_Down, ids[2], ids[2]}, {Qt::Key_Up, ids[0], ids[0]},   {Qt::Key_Up, ids[2], ids[1]},
    };
    for (const auto &c : cases) {
        browser.setHighlightedNoteId(c.before);
        browser.list()->setFocus();
        press(c.key);
        EXPECT_EQ(browser.highlightedNoteId(), c.after);
    }

    QSignalSpy selected(&browser, &NoteBrowserView::selectRequested);
    browser.list()->setFocus();
    press(Qt::Key_Return);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toLongLong(), ids[1]);
}

TEST_F(NoteBrowserViewTest, EscapeBacksOutOneStepAtATimeAndControlFSearches)
{
    storeThree();
    QSignalSpy cancelled(&browser, &NoteBrowserView::cancelRequested);
    browser.list()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(notes.isSearching());
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(notes.isSearching());
    EXPECT_TRUE(browser.searchField()->isVisible());
    QTest::keyClicks(browser.searchField(), QStringLiteral("B"));
    EXPECT_EQ(notes.searchQuery(), QStringLiteral("B"));
    EXPECT_EQ(browser.rows().displayedNoteIds(), QList<qint64>{ids[1]});
    EXPECT_EQ(browser.highlightedNoteId(), ids[1]);

    browser.beginNewNote();
    EXPECT_FALSE(notes.isSearching()); // a new note ends the search
    notes.setSearching(true);
    press(Qt::Key_Escape);
    EXPECT_FALSE(browser.isCreatingNewNote());
    EXPECT_TRUE(notes.isSearching());
    press(Qt::Key_Escape);
    EXPECT_FALSE(notes.isSearching());
    EXPECT_TRUE(notes.searchQuery().isEmpty());
    EXPECT_EQ(cancelled.count(), 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
}

TEST_F(NoteBrowserViewTest, ReturnInTheSearchFieldGoesToTheResultsAndReturnInTheListOpens)
{
    storeThree();
    QSignalSpy selected(&browser, &NoteBrowserView::selectRequested);
    browser.list()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(browser.searchField()->hasFocus());
    QTest::keyClicks(browser.searchField(), QStringLiteral("B"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        browser.searchField()->setFocus();
        QTest::keyClick(browser.searchField(), key);
        EXPECT_EQ(selected.count(), 0);
        EXPECT_TRUE(browser.list()->hasFocus());
        EXPECT_TRUE(notes.isSearching());
        EXPECT_EQ(browser.rows().displayedNoteIds(), QList<qint64>{ids[1]});
        EXPECT_EQ(browser.highlightedNoteId(), ids[1]);
    }
    press(Qt::Key_Return);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().toLongLong(), ids[1]);
}

TEST_F(NoteBrowserViewTest, ANewHighlightEasesIntoViewAndASearchFromTheKeysFadesTheRows)
{
    storeNumbered(40);
    QScrollBar *bar = browser.list()->verticalScrollBar();
    const auto area = [&] { return browser.list()->viewport()->rect(); };
    const auto rowRect = [&](qint64 id) {
        return browser.list()->visualRect(browser.rows().index(browser.rows().rowOfNote(id)));
    };
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(rowRect(ids.last()).bottom(), area().bottom());

    // The oldest note lies below the edge: the list eases down until the
    // row's bottom meets the list's, no further. The test ends the easing
    // instead of waiting for it.
    browser.setHighlightedNoteId(ids.last());
    EXPECT_TRUE(browser.scrollAnimation().isRunning());
    EXPECT_EQ(bar->value(), 0);
    browser.scrollAnimation().setValue(browser.scrollAnimation().target());
    EXPECT_EQ(rowRect(ids.last()).bottom(), area().bottom());
    // A row in view moves nothing; a row above comes to the top edge.
    const int kept = bar->value();
    browser.setHighlightedNoteId(ids[ids.size() - 2]);
    EXPECT_FALSE(browser.scrollAnimation().isRunning());
    EXPECT_EQ(bar->value(), kept);
    browser.setHighlightedNoteId(ids.first());
    browser.scrollAnimation().setValue(browser.scrollAnimation().target());
    EXPECT_EQ(rowRect(ids.first()).top(), area().top());

    // Control+F and Escape fade the rows shown before over the new ones.
    browser.list()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(notes.isSearching());
    EXPECT_TRUE(browser.rowFade().isRunning());
    EXPECT_TRUE(browser.rowFadeCover()->isVisible());
    browser.rowFade().setValue(0);
    EXPECT_FALSE(browser.rowFadeCover()->isVisible());
    press(Qt::Key_Escape);
    ASSERT_FALSE(notes.isSearching());
    EXPECT_TRUE(browser.rowFade().isRunning());
    browser.rowFade().setValue(0);
    // A new note ends a search at once, and so does everything with reduced
    // motion: the highlight's row is in view straight away.
    notes.setSearching(true);
    browser.beginNewNote();
    EXPECT_FALSE(notes.isSearching());
    EXPECT_FALSE(browser.rowFade().isRunning());
    press(Qt::Key_Escape);
    ASSERT_FALSE(browser.isCreatingNewNote());
    QCoreApplication::processEvents(); // the list takes the field's place again
    browser.setReduceMotion([] { return true; });
    browser.setHighlightedNoteId(ids.last());
    EXPECT_FALSE(browser.scrollAnimation().isRunning());
    EXPECT_EQ(rowRect(ids.last()).bottom(), area().bottom());
    browser.toggleSearch();
    EXPECT_TRUE(notes.isSearching());
    EXPECT_FALSE(browser.rowFadeCover()->isVisible());
}

// The list lays out only the rows a delivery touched: after each kind of
// change the rows stand exactly where a layout of every row puts them, and
// the highlight and the scroll position stay.
TEST_F(NoteBrowserViewTest, AnUpdateOfOneNoteMovesOnlyItsRowAndKeepsHighlightAndScroll)
{
    storeNumbered(40);
    QScrollBar *bar = browser.list()->verticalScrollBar();
    browser.setReduceMotion([] { return true; });
    browser.setHighlightedNoteId(ids[20]);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    const auto rects = [this] {
        QList<QRect> all;
        for (int row = 0; row < browser.rows().rowCount(); ++row)
            all.push_back(browser.list()->visualRect(browser.rows().index(row)));
        return all;
    };

    QSignalSpy layouts(&browser.rows(), &BrowserListModel::layoutChanged);
    QSignalSpy resets(&browser.rows(), &BrowserListModel::modelReset);
    QSignalSpy moves(&browser.rows(), &BrowserListModel::rowsMoved);
    const struct {
        const char *name;
        std::function<void()> write;
        qint64 firstNote; // the note at the top afterwards
    } changes[] = {
        {"a save moves a note to the top", [&] { clock.advance(5); Note n = *db.fetchNote(ids[30]); db.saveNote(n); },
         ids[30]},
        {"the highlighted note's save", [&] { clock.advance(5); Note n = *db.fetchNote(ids[20]); db.saveNote(n); },
         ids[20]},
        {"a pin opens the Pinned section", [&] { notes.togglePin(ids[35]); }, ids[35]},
        {"a new note", [&] { clock.advance(5); Note n(QStringLiteral("New"), clock); db.saveNote(n); }, ids[35]},
        {"a note trashed", [&] { db.trashNote(ids[10], 30); }, ids[35]},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        change.write();
        deliver();
        EXPECT_EQ(browser.highlightedNoteId(), ids[20]);
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(browser.rows().displayedNoteIds().first(), change.firstNote);
        const QList<QRect> kept = rects();
        browser.list()->doItemsLayout();
        EXPECT_EQ(kept, rects());
        EXPECT_EQ(bar->value(), scrolled);
        // The highlighted row is the taller one.
        const int highlighted = browser.rows().rowOfNote(ids[20]);
        EXPECT_GT(kept[highlighted].height(), kept[browser.rows().rowOfNote(ids[21])].height());
    }
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(moves.count(), 2);
    // What the list draws is the rows at those places.
    const QModelIndex under = browser.list()->indexAt(browser.list()->viewport()->rect().center());
    ASSERT_TRUE(under.isValid());
    EXPECT_TRUE(browser.list()->visualRect(under).contains(browser.list()->viewport()->rect().center()));
}

TEST_F(NoteBrowserViewTest, DeleteArmsFirstDeletesSecondAndMovesTheHighlight)
{
    storeThree();
    browser.setConfirmResetDelay(20ms);
    QSignalSpy flashes(&browser, &NoteBrowserView::flashRequested);

    browser.requestDelete(ids[1]);
    EXPECT_EQ(browser.highlightedNoteId(), ids[1]);
    EXPECT_EQ(browser.confirmingDeleteNoteId(), ids[1]);
    EXPECT_FALSE(db.fetchNote(ids[1])->deletedAt);
    // The arming runs out by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.confirmingDeleteNoteId().has_value(); }, 10000));
    browser.requestDelete(ids[1]);
    // Moving the highlight disarms at once.
    browser.setHighlightedNoteId(ids[0]);
    EXPECT_FALSE(browser.confirmingDeleteNoteId());
    browser.requestDelete(ids[1]);
    browser.requestDelete(ids[1]);
    EXPECT_TRUE(db.fetchNote(ids[1])->deletedAt);
    EXPECT_EQ(browser.highlightedNoteId(), ids[2]); // the next one
    ASSERT_EQ(flashes.count(), 1);
    EXPECT_FALSE(flashes.first().first().toBool());
    deliver();

    // The last one falls back on the one before; the only one on nothing.
    browser.requestDelete(ids[2]);
    browser.requestDelete(ids[2]);
    EXPECT_EQ(browser.highlightedNoteId(), ids[0]);
    deliver();
    browser.requestDelete(ids[0]);
    browser.requestDelete(ids[0]);
    EXPECT_EQ(browser.highlightedNoteId(), std::nullopt);
    deliver();
    EXPECT_TRUE(browser.emptyState()->isVisible());
    EXPECT_TRUE(browser.emptyState()->text().contains(QStringLiteral("No notes yet")));
    // Laid over the whole list, whatever size the list got after the text.
    EXPECT_EQ(browser.emptyState()->size(), browser.list()->viewport()->size());
}

TEST_F(NoteBrowserViewTest, RenameFieldSurvivesSavesAndCommitsOnReturn)
{
    storeThree();
    QSignalSpy flashes(&browser, &NoteBrowserView::flashRequested);
    browser.requestRename(ids[2]);
    EXPECT_EQ(browser.renamingNoteId(), ids[2]);
    EXPECT_EQ(browser.highlightedNoteId(), ids[2]);
    auto *field = browser.list()->findChild<DrawnTextField *>(QStringLiteral("renameField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("A"));

    // Another note's save moves rows: the field stays open on its note.
    clock.advance(5);
    Note other = *db.fetchNote(ids[1]);
    db.saveNote(other);
    deliver();
    EXPECT_EQ(browser.renamingNoteId(), ids[2]);
    EXPECT_TRUE(browser.list()->isPersistentEditorOpen(browser.rows().index(browser.rows().rowOfNote(ids[2]))));
    EXPECT_EQ(browser.highlightedNoteId(), ids[2]);

    field->setText(QStringLiteral("Renamed"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(db.fetchNote(ids[2])->title, QStringLiteral("Renamed"));
    EXPECT_FALSE(browser.renamingNoteId());
    EXPECT_EQ(flashes.count(), 1);

    // Escape leaves the title as it was.
    dropClosed();
    browser.requestRename(ids[0]);
    field = browser.list()->findChild<DrawnTextField *>(QStringLiteral("renameField"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("Never"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(db.fetchNote(ids[0])->title, QStringLiteral("C"));
    EXPECT_FALSE(browser.renamingNoteId());
}

TEST_F(NoteBrowserViewTest, NewNoteFieldCreatesOnReturnAndNothingFromBlanks)
{
    storeThree();
    QSignalSpy flashes(&browser, &NoteBrowserView::flashRequested);
    notes.setPendingNewNote(true);
    EXPECT_FALSE(notes.pendingNewNote());
    EXPECT_TRUE(browser.isCreatingNewNote());
    EXPECT_FALSE(browser.newNoteField()->text().isEmpty());

    browser.newNoteField()->setText(QStringLiteral("   "));
    QTest::keyClick(browser.newNoteField(), Qt::Key_Return);
    EXPECT_FALSE(browser.isCreatingNewNote());
    EXPECT_EQ(db.fetchAllNotes().size(), 3);
    EXPECT_EQ(flashes.count(), 0);

    browser.beginNewNote();
    browser.newNoteField()->setText(QStringLiteral(" Fresh "));
    QTest::keyClick(browser.newNoteField(), Qt::Key_Return);
    ASSERT_EQ(db.fetchAllNotes().size(), 4);
    EXPECT_EQ(db.fetchNote(*notes.selectedNoteId())->title, QStringLiteral("Fresh"));
    EXPECT_EQ(browser.highlightedNoteId(), notes.selectedNoteId());
    EXPECT_EQ(flashes.count(), 1);
}

TEST_F(NoteBrowserViewTest, EmptyTrashAsksFirst)
{
    storeThree();
    notes.deleteNote(ids[0]);
    deliver();
    browser.rows().setTrashExpanded(true);
    const QModelIndex header = browser.rows().index(browser.rows().rowCount() - 2);
    ASSERT_EQ(header.data().toString(), QStringLiteral("Trash (1)"));

    // The header's "Empty Trash" button, clicked where it is drawn: on the
    // header's line, level with the count.
    const QRect rect = browser.list()->visualRect(header);
    const QPoint onButton(rect.right() - NoteRowDelegate::horizontalPadding - 10, rect.center().y());
    QTest::mouseClick(browser.list()->viewport(), Qt::LeftButton, {}, onButton);
    auto *box = browser.findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirmation"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("This will permanently delete 1 note(s). This cannot be undone."));
    box->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(db.fetchTrashedNotes().size(), 1);
    dropClosed();

    // Return takes the safe answer.
    QTest::mouseClick(browser.list()->viewport(), Qt::LeftButton, {}, onButton);
    box = browser.findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirmation"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(db.fetchTrashedNotes().size(), 1);
    dropClosed();

    QTest::mouseClick(browser.list()->viewport(), Qt::LeftButton, {}, onButton);
    box = browser.findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirmation"));
    ASSERT_TRUE(box);
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    }
    EXPECT_TRUE(db.fetchTrashedNotes().isEmpty());
}

TEST_F(NoteBrowserViewTest, TheTrashRowsDrawTheirSymbolsAndKeepTheirButtonsOnTheLine)
{
    storeThree();
    notes.deleteNote(ids[0]);
    deliver();
    browser.rows().setTrashExpanded(true);
    QCoreApplication::processEvents();
    const int headerRow = browser.rows().rowCount() - 2;
    const QModelIndex header = browser.rows().index(headerRow);
    const QModelIndex trashed = browser.rows().index(headerRow + 1);
    ASSERT_EQ(header.data().toString(), QStringLiteral("Trash (1)"));
    ASSERT_EQ(browser.rows().kind(headerRow + 1), BrowserListModel::Kind::trashedNote);

    NoteRowDelegate::State state;
    state.trashExpanded = true;
    const NoteRowDelegate delegate(state);
    const int caption = QFontMetrics(NoteRowDelegate::captionFont()).height();

    // "Empty Trash" sits on the header's line at its right end, level with
    // the symbol and the count.
    const QRect headerRect = browser.list()->visualRect(header);
    const QRect line = NoteRowDelegate::trashHeaderLine(headerRect);
    const QRect symbol = NoteRowDelegate::trashSymbolRect(headerRect);
    const auto headerButtons = delegate.buttons(headerRect, header);
    ASSERT_EQ(headerButtons.size(), 1);
    const QRect empty = headerButtons.front().second;
    EXPECT_EQ(empty.top(), line.top());
    EXPECT_EQ(empty.bottom(), line.bottom());
    EXPECT_EQ(empty.right(), headerRect.right() - NoteRowDelegate::horizontalPadding);
    EXPECT_EQ(symbol.center().y(), line.center().y());
    EXPECT_EQ(symbol.height(), caption);
    EXPECT_EQ(headerRect.height(), 8 + caption + 8);

    // "Restore" carries its symbol: a caption-high square before the text.
    const QRect trashedRect = browser.list()->visualRect(trashed);
    const auto rowButtons = delegate.buttons(trashedRect, trashed);
    ASSERT_EQ(rowButtons.size(), 1);
    EXPECT_EQ(NoteRowDelegate::buttonSymbol(rowButtons.front().first), QStringLiteral("arrow.uturn.backward"));
    const QRect restore = rowButtons.front().second;
    EXPECT_EQ(restore.width(), caption + 4 + QFontMetrics(NoteRowDelegate::captionFont()).horizontalAdvance(QStringLiteral("Restore")));
    EXPECT_EQ(restore.right(), trashedRect.right() - NoteRowDelegate::horizontalPadding);

    // Both symbols are drawn: ink in their squares, none before them.
    const QImage picture = browser.list()->viewport()->grab().toImage();
    const QColor background = picture.pixelColor(headerRect.left() + 2, headerRect.top() + 2);
    const auto inked = [&](const QRect &box) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                count += picture.pixelColor(x, y) != background ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(inked(symbol), caption);
    EXPECT_GT(inked(QRect(restore.left(), restore.top(), caption, caption)), caption);
}

} // namespace

TEST_F(NoteBrowserViewTest, ToolbarButtonsReachTheirCommandsAndGiveWayToTheSearchField)
{
    storeThree();
    const auto card = [this](const QString &name) {
        for (TintedCard *candidate : browser.findChildren<TintedCard *>())
            if (candidate->accessibleName() == name)
                return candidate;
        return static_cast<TintedCard *>(nullptr);
    };
    const struct {
        const char *name;
        void (NoteBrowserView::*signal)();
    } commands[] = {
        {"Settings", &NoteBrowserView::showSettingsRequested},
        {"Close Browser", &NoteBrowserView::cancelRequested},
        {"Open File", &NoteBrowserView::openFileRequested},
        {"Show Rendered Pane", &NoteBrowserView::toggleRenderedPaneRequested},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        QSignalSpy raised(&browser, command.signal);
        TintedCard *button = card(QString::fromUtf8(command.name));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(raised.count(), 1);
    }
    EXPECT_TRUE(card(QStringLiteral("Close Browser"))->isActive());

    browser.setShowRenderedPane(true);
    ASSERT_NE(card(QStringLiteral("Hide Rendered Pane")), nullptr);
    EXPECT_TRUE(card(QStringLiteral("Hide Rendered Pane"))->isActive());

    card(QStringLiteral("New Note"))->click();
    EXPECT_TRUE(browser.isCreatingNewNote());
    press(Qt::Key_Escape);

    // Find starts a search without touching the query; the search field
    // takes the toolbar's place until Find ends it and clears the query.
    browser.showToolbarInitially();
    QWidget *toolbar = browser.findChild<QWidget *>(QStringLiteral("browserToolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    notes.setSearchQuery(QStringLiteral("kept"));
    card(QStringLiteral("Find"))->click();
    EXPECT_TRUE(notes.isSearching());
    EXPECT_EQ(notes.searchQuery(), QStringLiteral("kept"));
    EXPECT_TRUE(browser.searchField()->isVisible());
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(browser.hoverToolbar().isShown());
    card(QStringLiteral("Find"))->click();
    EXPECT_FALSE(notes.isSearching());
    EXPECT_EQ(notes.searchQuery(), QString());
    browser.searchFade().setValue(browser.searchFade().target()); // the field fades out
    EXPECT_FALSE(browser.searchField()->isVisible());
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(NoteBrowserViewTest, TheSearchFieldFadesInAndOutOverTheListsFoot)
{
    storeThree();
    QWidget *bar = browser.findChild<QWidget *>(QStringLiteral("searchBar"));
    ASSERT_NE(bar, nullptr);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        browser.setReduceMotion([reduce] { return reduce; });
        browser.list()->setFocus();
        press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(notes.isSearching());
        EXPECT_TRUE(browser.searchField()->isVisible());
        EXPECT_TRUE(browser.searchField()->hasFocus());
        EXPECT_EQ(browser.searchFade().isRunning(), !reduce);
        EXPECT_EQ(browser.searchFade().value(), reduce ? 1.0 : 0.0);
        EXPECT_EQ(bar->graphicsEffect() != nullptr, !reduce);
        browser.searchFade().setValue(browser.searchFade().target());
        EXPECT_EQ(browser.searchFade().value(), 1.0);
        EXPECT_EQ(bar->graphicsEffect(), nullptr);
        // Along the bottom edge, and the list ends above it.
        EXPECT_EQ(bar->geometry().bottom(), browser.rect().bottom());
        const QRect viewport(browser.list()->viewport()->mapTo(&browser, QPoint()), browser.list()->viewport()->size());
        EXPECT_LE(viewport.bottom(), bar->geometry().top());

        press(Qt::Key_Escape);
        ASSERT_FALSE(notes.isSearching());
        EXPECT_TRUE(browser.list()->hasFocus());
        EXPECT_EQ(bar->isVisible(), !reduce); // still fading out
        browser.searchFade().setValue(browser.searchFade().target());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(bar->graphicsEffect(), nullptr);
        browser.rowFade().setValue(0);
    }
}

TEST_F(NoteBrowserViewTest, EmptyStateFillsTheListOfABrowserSizedAfterItWasMade)
{
    // A browser made before its window has a size: the list gets its size
    // from the layout only when the browser is shown.
    NoteBrowserView fresh(notes, Theme::named(QStringLiteral("system-dark")));
    fresh.resize(300, 500);
    fresh.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(fresh.emptyState()->isVisible());
    EXPECT_EQ(fresh.emptyState()->size(), fresh.list()->viewport()->size());
    EXPECT_GT(fresh.emptyState()->height(), 100);
}

// The new-note field is part of the list: under the list's room at its head
// and over the first row, which moves down to make room for it, and it
// scrolls with the rows.
TEST_F(NoteBrowserViewTest, TheNewNoteFieldLiesInTheListBelowItsHeadAndScrollsWithIt)
{
    storeNumbered(40);
    NoteListView *list = browser.list();
    QScrollBar *bar = list->verticalScrollBar();
    const QModelIndex first = browser.rows().index(0);
    ASSERT_EQ(list->visualRect(first).top(), NoteBrowserView::listTopSpace);

    browser.beginNewNote();
    QCoreApplication::processEvents();
    QWidget *field = browser.newNoteField();
    ASSERT_TRUE(field->isVisible());
    ASSERT_TRUE(list->viewport()->isAncestorOf(field));
    const auto top = [&] { return field->mapTo(list->viewport(), QPoint()).y(); };
    const QWidget *backing = field->parentWidget();
    EXPECT_EQ(backing->mapTo(list->viewport(), QPoint()).y(), NoteBrowserView::listTopSpace);
    EXPECT_EQ(backing->width(), list->viewport()->width());
    EXPECT_EQ(list->visualRect(first).top(), NoteBrowserView::listTopSpace + backing->height());
    const int restingTop = top();
    EXPECT_TRUE(field->hasFocus());

    // Scrolled: the field moves up with the rows, by as much.
    bar->setValue(30);
    EXPECT_EQ(top(), restingTop - 30);
    EXPECT_EQ(list->visualRect(first).top(), NoteBrowserView::listTopSpace + backing->height() - 30);

    // Closed: the rows take its place again.
    press(Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    bar->setValue(0);
    EXPECT_EQ(list->visualRect(first).top(), NoteBrowserView::listTopSpace);

    // Opened far down the list, the list comes back up to show it.
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 200);
    browser.beginNewNote();
    QCoreApplication::processEvents();
    EXPECT_GE(top(), 0);
    EXPECT_LT(top() + field->height(), list->viewport()->height());
    browser.newNoteField()->setText(QStringLiteral("Fresh"));
    QTest::keyClick(browser.newNoteField(), Qt::Key_Return);
    EXPECT_FALSE(field->isVisible());
}

// Opened before the browser is first shown, with the list scrolled to a
// highlight while it had no size yet, the field is laid out in the same
// place.
TEST_F(NoteBrowserViewTest, TheNewNoteFieldOpenedBeforeShowingLiesInItsPlace)
{
    storeThree();
    NoteBrowserView fresh(notes, Theme::named(QStringLiteral("system-light")));
    fresh.setHighlightedNoteId(fresh.rows().displayedNoteIds().first());
    fresh.beginNewNote();
    fresh.resize(420, 400);
    fresh.setAttribute(Qt::WA_DontShowOnScreen);
    fresh.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QWidget *backing = fresh.newNoteField()->parentWidget();
    ASSERT_TRUE(backing->isVisible());
    EXPECT_EQ(backing->mapTo(fresh.list()->viewport(), QPoint()).y(), NoteBrowserView::listTopSpace);
    EXPECT_EQ(fresh.list()->visualRect(fresh.rows().index(0)).top(), NoteBrowserView::listTopSpace + backing->height());
    EXPECT_EQ(backing->width(), fresh.list()->viewport()->width());
    // Backed by the selection colour at 30 %, across the list.
    const Theme &theme = Theme::named(QStringLiteral("system-light"));
    const QColor band = test::over(TextStyles::withOpacity(theme.color(Theme::selectionBackground), 0.3),
                                   theme.color(Theme::editorBackground));
    const QImage drawn = fresh.list()->viewport()->grab().toImage();
    const QPoint beside(backing->width() - 4, backing->mapTo(fresh.list()->viewport(), QPoint()).y() + 2);
    EXPECT_LE(std::abs(drawn.pixelColor(beside).red() - band.red()) + std::abs(drawn.pixelColor(beside).blue() - band.blue()), 2)
        << drawn.pixelColor(beside).name().toStdString() << " for " << band.name().toStdString();
}

// A theme switched while the browser is up (the application's palette
// first, then the theme, as the window passes a switch on) repaints the
// list in the new theme's colours at once, and a search begun and ended
// afterwards keeps them: the list once went back to the colours it had when
// it was first styled, white with near-white titles after a light-to-dark
// switch.
TEST_F(NoteBrowserViewTest, ASwitchedThemeRepaintsTheListInItsColours)
{
    storeThree();
    const QPalette original = QApplication::palette();
    const auto applicationPalette = [](const Theme &theme) {
        QApplication::setPalette(theme.isDark() ? PaletteApplicationAppearance::darkPalette()
                                                : PaletteApplicationAppearance::lightPalette());
    };
    const struct {
        const char *from;
        const char *to;
    } cases[] = {{"system-light", "system-dark"}, {"system-dark", "paper"}, {"solarized-light", "dracula"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const Theme &from = Theme::named(QString::fromUtf8(c.from));
        const Theme &to = Theme::named(QString::fromUtf8(c.to));
        applicationPalette(from);
        browser.setTheme(from);
        QCoreApplication::processEvents();
        applicationPalette(to);
        browser.setTheme(to);
        QCoreApplication::processEvents();
        for (const char *step : {"switched", "after a search"}) {
            SCOPED_TRACE(step);
            const QColor background = to.color(Theme::editorBackground);
            const QImage drawn = browser.list()->grab().toImage();
            // The room at the head, beside the rows and at the foot.
            EXPECT_EQ(drawn.pixelColor(2, 2).rgb(), background.rgb());
            EXPECT_EQ(drawn.pixelColor(drawn.width() - 3, NoteBrowserView::listTopSpace + 30).rgb(), background.rgb());
            EXPECT_EQ(drawn.pixelColor(2, drawn.height() - 3).rgb(), background.rgb());
            // Each title reads against it.
            for (const qint64 id : ids) {
                const QRect row = browser.list()->visualRect(browser.rows().index(browser.rows().rowOfNote(id)));
                EXPECT_GE(test::strongestContrast(drawn, row, background), 4.5) << id;
            }
            browser.toggleSearch();
            browser.rowFade().setValue(0);
            browser.toggleSearch();
            browser.rowFade().setValue(0);
            browser.searchFade().setValue(browser.searchFade().target());
            QCoreApplication::processEvents();
        }
    }
    QApplication::setPalette(original);
}


namespace {

// Notes whose text a search finds, so that their rows carry a snippet.
struct SearchedBrowserTest : NoteBrowserViewTest {
    void storeSearchable()
    {
        for (const char *title : {"Packing", "Trip"}) {
            clock.advance(1);
            Note note(QString::fromUtf8(title), clock);
            note.rawText = QStringLiteral("Bring sunscreen and a hat for the beach");
            db.saveNote(note);
            ids.push_front(*note.id);
        }
        notes.startObserving();
        deliver();
    }
    QRect rowRect(qint64 id) const
    {
        return browser.list()->visualRect(browser.rows().index(browser.rows().rowOfNote(id)));
    }
};

// The band behind the highlighted row and behind the new-note field is the
// selection colour at 30 % of its own opacity, and every text on the row
// reads on it: title, age, snippet and the buttons Pin, Rename, Save and
// Delete.
// (The band once set the opacity to 0.3 whatever the colour's own, three
// to four times too strong: "Pin" read at 1.4:1 in Dracula.)
TEST_F(SearchedBrowserTest, TheHighlightBandIsLightAndItsTextsReadInEveryTheme)
{
    storeSearchable();
    const QPalette original = QApplication::palette();
    notes.setSearching(true);
    notes.setSearchQuery(QStringLiteral("sunscreen"));
    browser.setHighlightedNoteId(ids[0]);
    QCoreApplication::processEvents();
    ASSERT_TRUE(browser.rows().index(browser.rows().rowOfNote(ids[0])).data(BrowserListModel::hasSnippetRole).toBool());
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    const int title = QFontMetrics(NoteRowDelegate::titleFont()).height();
    const int caption = QFontMetrics(NoteRowDelegate::captionFont()).height();
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        QApplication::setPalette(theme.isDark() ? PaletteApplicationAppearance::darkPalette()
                                                : PaletteApplicationAppearance::lightPalette());
        browser.setTheme(theme);
        QCoreApplication::processEvents();
        const QColor background = theme.color(Theme::editorBackground);
        QColor selection = theme.color(Theme::selectionBackground);
        selection.setAlphaF(selection.alphaF() * 0.3f);
        const QColor band = test::over(selection, background);

        const QImage drawn = browser.list()->viewport()->grab().toImage();
        const QRect row = rowRect(ids[0]);
        EXPECT_TRUE(near(drawn.pixelColor(row.left() + 2, row.top() + 2), band))
            << drawn.pixelColor(row.left() + 2, row.top() + 2).name().toStdString() << " for "
            << band.name().toStdString();
        const int left = row.left() + NoteRowDelegate::horizontalPadding;
        const int right = row.right() - NoteRowDelegate::horizontalPadding;
        const struct {
            const char *name;
            QRect area;
        } texts[] = {
            {"title", QRect(QPoint(left, row.top()), QPoint(row.center().x(), row.top() + 4 + title))},
            {"age", QRect(QPoint(row.center().x(), row.top()), QPoint(right, row.top() + 4 + title))},
            {"snippet", QRect(left, row.top() + 4 + title + 2, right - left, caption)},
        };
        for (const auto &text : texts)
            EXPECT_GE(test::strongestContrast(drawn, text.area, band), 4.5) << text.name;
        const auto *delegate = qobject_cast<NoteRowDelegate *>(browser.list()->itemDelegate());
        ASSERT_TRUE(delegate);
        const QModelIndex index = browser.rows().index(browser.rows().rowOfNote(ids[0]));
        for (const auto &[button, box] : delegate->buttons(row, index)) {
            EXPECT_GE(test::strongestContrast(drawn, box, band), 4.5)
                << NoteRowDelegate::buttonText(button, false, false).toStdString();
        }
    }

    // The new-note field lies on the same band.
    notes.setSearching(false);
    browser.beginNewNote();
    QCoreApplication::processEvents();
    for (const char *id : {"system-light", "dracula"}) {
        SCOPED_TRACE(id);
        const Theme &theme = Theme::named(QString::fromUtf8(id));
        browser.setTheme(theme);
        QCoreApplication::processEvents();
        QColor selection = theme.color(Theme::selectionBackground);
        selection.setAlphaF(selection.alphaF() * 0.3f);
        const QColor band = test::over(selection, theme.color(Theme::editorBackground));
        const QImage field = browser.list()->viewport()->grab().toImage();
        const QPoint corner = browser.newNoteField()->parentWidget()->mapTo(browser.list()->viewport(), QPoint(1, 1));
        EXPECT_TRUE(near(field.pixelColor(corner), band))
            << field.pixelColor(corner).name().toStdString() << " for " << band.name().toStdString();
    }
    QApplication::setPalette(original);
}

// Ended with Escape, a search takes its snippet line away from the
// highlighted row at once: no empty band is left between its title and its
// buttons.
TEST_F(SearchedBrowserTest, TheSnippetLineLeavesWithTheSearch)
{
    storeSearchable();
    browser.list()->setFocus();
    const int plainHeight = rowRect(ids[0]).height();
    browser.setHighlightedNoteId(ids[0]);
    QCoreApplication::processEvents();
    const int highlightedHeight = rowRect(ids[0]).height();
    ASSERT_GT(highlightedHeight, plainHeight);

    press(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(browser.searchField(), QStringLiteral("sunscreen"));
    browser.setHighlightedNoteId(ids[0]);
    QCoreApplication::processEvents();
    ASSERT_GT(rowRect(ids[0]).height(), highlightedHeight);

    press(Qt::Key_Escape);
    ASSERT_FALSE(notes.isSearching());
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.highlightedNoteId(), ids[0]);
    EXPECT_EQ(rowRect(ids[0]).height(), highlightedHeight);
    EXPECT_EQ(rowRect(ids[1]).height(), plainHeight);
}

} // namespace

namespace {

// One row drawn alone by the list's delegate, on white in black.
QImage drawnRow(const NoteBrowserView &browser, qint64 id, int width)
{
    NoteRowDelegate::State state;
    state.text = Qt::black;
    state.secondary = Qt::gray;
    state.accent = Qt::black;
    state.selection = Qt::gray;
    state.background = Qt::white;
    const NoteRowDelegate delegate(state);
    const QModelIndex index = browser.rows().index(browser.rows().rowOfNote(id));
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, delegate.sizeHint(option, index).height());
    option.widget = browser.list();
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

} // namespace

// A title's stacked marks (Ấ Ẫ Ễ Ộ Ở) are drawn whole on its row, as high
// over the letter as they reach drawn alone, not cut at the top of a box
// one line tall to read Â Â Ê Ộ Ớ; its emoji and those of the snippet a
// search shows are drawn in colour, whole (a red heart, one rainbow flag, a
// keycap), as in the editor. The test brings the colour emoji font.
TEST_F(SearchedBrowserTest, TitlesAndSnippetsAreDrawnWithWholeMarksAndEmojiInColour)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const QStringList letters{QStringLiteral("\u1EA4"), QStringLiteral("\u1EAA"), QStringLiteral("\u1EC4"),
                              QStringLiteral("\u1ED8"), QStringLiteral("\u1EDE")};
    QHash<QString, qint64> idOf;
    for (const QString &title :
         letters + QStringList{QStringLiteral("A"), QStringLiteral("Plan \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 1\uFE0F\u20E3")}) {
        clock.advance(1);
        Note note(title + QStringLiteral("p words"), clock);
        note.rawText = QStringLiteral("Bring \u263A\uFE0F sunscreen");
        db.saveNote(note);
        idOf.insert(title, *note.id);
    }
    notes.startObserving();
    deliver();

    const QFont font = NoteRowDelegate::titleFont();
    const QFontMetricsF metrics(font);
    const int titleHeight = QFontMetrics(font).height();
    const qreal baseline = NoteRowDelegate::titleTop() + (titleHeight - metrics.ascent() - metrics.descent()) / 2
        + metrics.ascent();
    const QImage bare = drawnRow(browser, idOf.value(QStringLiteral("A")), 420);
    const int left = NoteRowDelegate::horizontalPadding;
    int tall = 0;
    for (const QString &letter : letters) {
        SCOPED_TRACE(letter.toStdString());
        const QImage shot = drawnRow(browser, idOf.value(letter), 420);
        const int reach = test::inkAbove(font, letter);
        tall += int(reach > metrics.ascent() + 1);
        const int top = test::topmostDifference(shot, bare, left, int(left + metrics.horizontalAdvance(letter)), 0,
                                                int(baseline));
        EXPECT_LE(top, baseline - reach + 1.5);
        EXPECT_EQ(test::colouredPixels(shot), 0);
    }
    EXPECT_GT(tall, 0);
    const qint64 emoji = idOf.value(QStringLiteral("Plan \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 1\uFE0F\u20E3"));
    EXPECT_GT(test::colouredPixels(drawnRow(browser, emoji, 420)), 100);

    // The snippet's smiley, below the title.
    notes.setSearching(true);
    notes.setSearchQuery(QStringLiteral("sunscreen"));
    QCoreApplication::processEvents();
    const qint64 plain = idOf.value(QStringLiteral("A"));
    ASSERT_TRUE(browser.rows().index(browser.rows().rowOfNote(plain)).data(BrowserListModel::hasSnippetRole).toBool());
    const QImage searched = drawnRow(browser, plain, 420);
    const int below = NoteRowDelegate::titleTop() + titleHeight;
    EXPECT_GT(test::colouredPixels(searched.copy(0, below, searched.width(), searched.height() - below)), 20);
}

// The fields that show a title while it is typed or searched draw it as
// the rows do: a heart and a keycap in colour (a text font's outlines are
// black), and, the rename field's title all selected as it opens, the
// tilde over a capital's circumflex whole (Ẫu, not Âu).
TEST_F(NoteBrowserViewTest, FieldsDrawTitlesWithEmojiInColourAndWholeMarks)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    storeThree();
    browser.resize(420, 400);
    browser.show();
    const QString emoji = QStringLiteral("Go \u2764\uFE0F 1\uFE0F\u20E3");
    browser.beginNewNote();
    browser.newNoteField()->setText(emoji);
    EXPECT_GT(test::colouredPixels(browser.newNoteField()->grab().toImage()), 20);
    QTest::keyClick(browser.newNoteField(), Qt::Key_Escape);
    browser.toggleSearch();
    browser.searchField()->setText(emoji);
    EXPECT_GT(test::colouredPixels(browser.searchField()->grab().toImage()), 20);
    browser.toggleSearch();

    browser.requestRename(ids[0]);
    auto *field = browser.list()->findChild<DrawnTextField *>(QStringLiteral("renameField"));
    ASSERT_TRUE(field);
    const auto shot = [field](const QString &title, bool selected = true) {
        field->setText(title);
        if (selected)
            field->selectAll();
        return field->grab().toImage();
    };
    // Not selected: the highlight is of a colour too.
    EXPECT_GT(test::colouredPixels(shot(emoji, false)), 20);
    // Selected, the line's box is the highlight's: the marks reach over it.
    const QFont font = field->font();
    ASSERT_GT(test::inkAbove(font, QStringLiteral("\u1EAA")), QFontMetrics(font).ascent() + 1);
    const QImage marked = shot(QStringLiteral("\u1EAAu"));
    const QImage bare = shot(QStringLiteral("Au"));
    const int letterEnd = 12 + QFontMetrics(font).horizontalAdvance(QLatin1Char('A'));
    const int lineTop = test::topmostDifference(bare, shot(QString()), 0, letterEnd, 0, bare.height());
    EXPECT_LT(test::topmostDifference(marked, bare, 0, letterEnd, 0, marked.height()), lineTop);
}
