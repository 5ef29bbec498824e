// Which view each item gets, how groups number and head their items, and
// how a section's heading row tells a copy from a collapse.

#include "ItemViewFixture.h"

#include "chrome/CopyFlash.h"
#include "items/widgets/BulletItemView.h"
#include "items/widgets/CalloutHeader.h"
#include "items/widgets/CalloutItemView.h"
#include "items/widgets/CopyableFrame.h"
#include "items/widgets/KeyedViewList.h"
#include "items/widgets/NamedBlockView.h"
#include "items/widgets/NumberedItemView.h"
#include "items/widgets/PlainTextItemView.h"
#include "items/widgets/TaskItemView.h"
#include "pane/CalloutBlockView.h"
#include "pane/CategoryGroupView.h"
#include "pane/ItemViewDispatch.h"
#include "pane/SectionChevron.h"
#include "pane/SectionView.h"
#include "rendered/SectionBuilder.h"
#include "storage/SyncEngine.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using Kind = ItemViewDispatch::Kind;

// Builds groups and chunks by hand, so a test can pick the exact mix of items without going
// through a note's text. The context, the settings and the pasteboard come from the base fixture.
class GroupViewTest : public test::ItemViewFixture {
protected:
    static CategoryGroup group(ItemType type, const QList<Chunk> &chunks, bool summary = false)
    {
        CategoryGroup group;
        group.type = type;
        group.isSummary = summary;
        group.chunks = chunks;
        // Only an ordinary group gets a run index here; a summary group is left without one.
        if (!summary)
            group.runIndex = 0;
        return group;
    }
    static Chunk block(Chunk::Kind kind, const QList<NoteItem> &items, std::optional<QString> name = std::nullopt)
    {
        Chunk chunk;
        chunk.kind = kind;
        chunk.items = items;
        chunk.setName(std::move(name));
        return chunk;
    }
};

// Checks the choice of view twice: as the plain answer of kindFor for an item and a store, and
// again on the widget really made. The two have to agree, as a view is later recognised by its
// kind.
TEST_F(GroupViewTest, EveryItemKindGetsItsViewOrNone)
{
    // Three callouts that differ only in their id: none, one the store doesn't know, and one it
    // does. Just the last gets a callout view; the other two fall back to plain text.
    NoteItem callout = item(ItemType::callout, QStringLiteral("x"));
    NoteItem unknownCallout = callout;
    unknownCallout.calloutId = QStringLiteral("nope");
    NoteItem knownCallout = callout;
    knownCallout.calloutId = QStringLiteral("highlight");
    const CalloutStore builtIns = CalloutStore::defaultStore();
    const CalloutStore empty;

    struct Case {
        NoteItem item;
        // A pointer, so that the loop can tell by address which of the two stores a case uses.
        const CalloutStore *store;
        Kind kind;
    };
    // The highlight appears twice: with the built-in definitions it is a callout, with an empty
    // store plain text. The kinds at the end, from heading to find, get no view at all.
    const QList<Case> cases{
        {item(ItemType::task, QStringLiteral("x")), &builtIns, Kind::task},
        {item(ItemType::highlight, QStringLiteral("x")), &builtIns, Kind::callout},
        {item(ItemType::question, QStringLiteral("x")), &builtIns, Kind::callout},
        {item(ItemType::quotation, QStringLiteral("x")), &builtIns, Kind::callout},
        {item(ItemType::highlight, QStringLiteral("x")), &empty, Kind::plainText},
        {callout, &builtIns, Kind::plainText},
        {unknownCallout, &builtIns, Kind::plainText},
        {knownCallout, &builtIns, Kind::callout},
        {item(ItemType::bullet, QStringLiteral("x")), &builtIns, Kind::bullet},
        {item(ItemType::numbered, QStringLiteral("x")), &builtIns, Kind::numbered},
        {item(ItemType::table, QStringLiteral("a | b")), &builtIns, Kind::table},
        {item(ItemType::code, QStringLiteral("x")), &builtIns, Kind::code},
        {item(ItemType::math, QStringLiteral("1 + 1")), &builtIns, Kind::math},
        {item(ItemType::timer, QStringLiteral("5m")), &builtIns, Kind::timer},
        {item(ItemType::loopingTimer, QStringLiteral("5m")), &builtIns, Kind::timer},
        {item(ItemType::plainText, QStringLiteral("x")), &builtIns, Kind::plainText},
        {item(ItemType::media, QStringLiteral("media/missing.png")), &builtIns, Kind::media},
        {item(ItemType::heading, QStringLiteral("x")), &builtIns, Kind::none},
        {item(ItemType::completion, QStringLiteral("x")), &builtIns, Kind::none},
        {item(ItemType::move, QStringLiteral("x")), &builtIns, Kind::none},
        {item(ItemType::comment, QStringLiteral("x")), &builtIns, Kind::none},
        {item(ItemType::hardBreak, QStringLiteral("x")), &builtIns, Kind::none},
        {item(ItemType::find, QStringLiteral("x")), &builtIns, Kind::none},
    };
    for (const Case &c : cases) {
        // The callout id is part of the trace because several cases share the callout type and
        // would otherwise read alike.
        SCOPED_TRACE((c.item.type.rawValue() + QLatin1Char(' ') + c.item.calloutId.value_or(QString())).toStdString());
        EXPECT_EQ(ItemViewDispatch::kindFor(c.item, *c.store), c.kind);
        if (c.store != &builtIns)
            continue; // the views read the context's definitions: the built-ins
        QWidget parent;
        // Null in place of an existing view asks for a new one, so no case can pass by keeping the
        // widget of the case before.
        QWidget *view = ItemViewDispatch::makeOrUpdate(nullptr, c.item, 1, true, *context, &parent);
        // For an item without a view this passes null on to kindOf, which has to answer none for
        // it.
        EXPECT_EQ(ItemViewDispatch::kindOf(view), c.kind);
        EXPECT_EQ(view == nullptr, c.kind == Kind::none);
    }
}

TEST_F(GroupViewTest, LooseNumbersRunAcrossTheGroupAndANamedBlockCountsAfresh)
{
    // The last two arguments are the line and the nesting level. Both rows lie at level 0, so
    // inside the block they count 1 and 2.
    QList<NoteItem> blockItems{item(ItemType::numbered, QStringLiteral("b1"), 3, 0),
                               item(ItemType::numbered, QStringLiteral("b2"), 4, 0)};
    blockItems[0].id = 30;
    blockItems[1].id = 40;
    const QList<Chunk> chunks{Chunk::loose(item(ItemType::numbered, QStringLiteral("a"), 0, 0)),
                              Chunk::loose(item(ItemType::numbered, QStringLiteral("b"), 1, 1)),
                              Chunk::loose(item(ItemType::numbered, QStringLiteral("c"), 2, 1)),
                              block(Chunk::Kind::namedBlock, blockItems, QStringLiteral("Steps")),
                              Chunk::loose(item(ItemType::numbered, QStringLiteral("d"), 5, 0)),
                              Chunk::loose(item(ItemType::numbered, QStringLiteral("e"), 6, 1))};
    // Traced: a is 1 at level 0; b and c are 1 and 2 at level 1; the block takes no number and
    // yields 0. Then d goes on from a with 2, the block between them notwithstanding, and e starts
    // again at 1, since d closed the deeper run.
    EXPECT_EQ(CategoryGroupView::chunkNumbers(chunks), (QList<qint64>{1, 1, 2, 0, 2, 1}));

    CategoryGroupView view(*context);
    view.setGroup(group(ItemType::numbered, chunks));
    QStringList shown;
    // Reads the numbers back from the widgets in the order shown. Those of rows inside the block
    // go in brackets, so that the block's own count can't be mistaken for the group's.
    for (const QString &id : view.chunkIds()) {
        if (auto *numbered = qobject_cast<NumberedItemView *>(view.chunkView(id)))
            shown.append(QString::number(numbered->displayNumber()));
        else if (auto *named = qobject_cast<NamedBlockView *>(view.chunkView(id))) {
            // The static cast holds only because each item put into this block is a numbered one.
            // With another kind of item among them it would need a checked cast.
            for (QWidget *row : named->rows().widgets())
                shown.append(QLatin1Char('[') + QString::number(static_cast<NumberedItemView *>(row)->displayNumber()) +
                             QLatin1Char(']'));
            EXPECT_EQ(named->header()->text(), QStringLiteral("STEPS"));
        }
    }
    // The same run as above, with the block's 0 replaced by its two rows: 1, 1, 2, then [1] and
    // [2], then 2 and 1.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("[1]"), QStringLiteral("[2]"), QStringLiteral("2"),
                                  QStringLiteral("1")}));
}

TEST_F(GroupViewTest, ASummaryGroupHeadsOnlyCalloutsOfANamedBlock)
{
    NoteItem loose = item(ItemType::highlight, QStringLiteral("loose"), 1);
    NoteItem named = item(ItemType::highlight, QStringLiteral("named"), 2);
    named.blockName = QStringLiteral("Box");
    // The same two highlights in an ordinary and in a summary group; only the first one's header
    // may differ between the passes.
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary);
        CategoryGroupView view(*context);
        view.setGroup(group(ItemType::highlight, {Chunk::loose(loose), Chunk::loose(named)}, summary));
        auto *first = qobject_cast<CalloutItemView *>(view.chunkView(QStringLiteral("loose-1")));
        auto *second = qobject_cast<CalloutItemView *>(view.chunkView(QStringLiteral("loose-2")));
        ASSERT_TRUE(first && second);
        // In a summary the loose highlight loses its header, while the one with a block name keeps
        // it.
        EXPECT_EQ(first->header() != nullptr, !summary);
        ASSERT_NE(second->header(), nullptr);
        // The block's name stands in the header in both kinds of group, in capitals.
        EXPECT_EQ(second->header()->text(), QStringLiteral("BOX"));
    }
}

TEST_F(GroupViewTest, CalloutBlocksDrawACardOrNothingWithoutADefinition)
{
    NoteItem first = item(ItemType::callout, QStringLiteral("one"), 4);
    first.calloutId = QStringLiteral("question");
    // A copy, so both items carry the same callout id and differ only in text and line.
    NoteItem second = first;
    second.content = QStringLiteral("two");
    second.lineNumber = 5;
    CategoryGroupView view(*context);
    view.setGroup(group(ItemType::callout, {block(Chunk::Kind::calloutBlock, {first, second}, QStringLiteral("faq"))}));
    // The block's id is taken from the line of its first item, 4; the rows inside are keyed by
    // their own lines, 4 and 5.
    auto *card = qobject_cast<CalloutBlockView *>(view.chunkView(QStringLiteral("callout-4")));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->header()->text(), QStringLiteral("FAQ"));
    EXPECT_EQ(card->rows().keys(), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));

    // With an id no definition has, the block draws nothing, unlike a loose callout, which falls
    // back to plain text. The same view is used again, so the card shown before has to go as well.
    first.calloutId = QStringLiteral("gone");
    view.setGroup(group(ItemType::callout, {block(Chunk::Kind::calloutBlock, {first})}));
    EXPECT_TRUE(view.chunkIds().isEmpty());
}

TEST_F(GroupViewTest, TheGroupCopiesItsTextAsItIsWhenClicked)
{
    settings->setString(QStringLiteral("copyFormat"), QStringLiteral("something else"));
    // The settings were changed behind the render settings' back, so they must be read again
    // before the view copies anything.
    renderSettings->reload();
    context->setTimings({60'000, 40, 10}); // the flash stands while it is looked at
    CategoryGroupView view(*context);
    view.setGroup(group(ItemType::task, {Chunk::loose(item(ItemType::task, QStringLiteral("pay rent"), 0))}));
    view.resize(300, 60);
    view.show();
    // The text changes after the view is shown: the copy has to take the group as it is at the
    // click, not the "pay rent" it was first given.
    view.setGroup(group(ItemType::task, {Chunk::loose(item(ItemType::task, QStringLiteral("pay bills"), 0))}));
    // Near the right edge of the 300 pixel wide view, so the click is meant for the group and not
    // for the words of the task.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(290, 5));
    // The group's copy is scheduled and not made within the click itself, so the events must run
    // before the pasteboard is read.
    QCoreApplication::processEvents();
    // Unknown formats copy as Markdown.
    EXPECT_EQ(pasteboard.text(), QStringLiteral("- [ ] pay bills"));
    EXPECT_TRUE(view.isCopied());
}

// Sections of a single task group, enough to tell the heading row's work from that of the groups
// below it.
class SectionViewTest : public test::ItemViewFixture {
protected:
    RenderedSection section(std::optional<QString> heading)
    {
        CategoryGroup tasks;
        tasks.type = ItemType::task;
        tasks.runIndex = 0;
        tasks.chunks = {Chunk::loose(item(ItemType::task, QStringLiteral("call"), 1))};
        return RenderedSection{std::move(heading), {tasks}};
    }
    static QString accessible(QWidget *widget, QAccessible::Text text)
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        // A widget without an accessible interface yields a text of its own, so a failure shows
        // whether the interface or only its text is absent.
        return face ? face->text(text) : QStringLiteral("<none>");
    }
};

TEST_F(SectionViewTest, TheHeadingRowCopiesTheSectionAndTheChevronOnlyToggles)
{
    SectionView view(*context);
    view.setSection(section(QStringLiteral("Errands")), false);
    view.resize(400, 200);
    view.show();
    QSignalSpy toggles(&view, &SectionView::toggleCollapseRequested);

    // The view only asks for the toggle, naming the section by its heading; the collapsed state
    // itself comes in through setSection. The click must not also reach the row around the
    // chevron, which would copy.
    QTest::mouseClick(view.chevron(), Qt::LeftButton);
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_EQ(toggles.first().first().toString(), QStringLiteral("Errands"));
    EXPECT_TRUE(pasteboard.forms.isEmpty());
    EXPECT_FALSE(view.isCopied());

    QTest::mouseClick(view.headingRow(), Qt::LeftButton, {}, QPoint(5, 5));
    // Still the one request from the chevron: a click on the row copies and doesn't collapse.
    EXPECT_EQ(toggles.count(), 1);
    // The section copies with its heading as Markdown, then an empty line, then its items.
    EXPECT_EQ(pasteboard.text(), QStringLiteral("# Errands\n\n- [ ] call"));
    EXPECT_TRUE(view.isCopied());
    // The mark goes away by itself; the ten seconds are only the limit for the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isCopied(); }, 10000));
}

TEST_F(SectionViewTest, CollapsedAndExpandedSectionsReadAndDrawAsSuch)
{
    SectionView view(*context);
    view.resize(400, 200);
    view.show();
    // Becomes null if the group's view is deleted, so the comparison below fails cleanly instead
    // of using a dangling pointer. It is also null in the first pass, where there is nothing to
    // compare yet.
    QPointer<CategoryGroupView> group;
    // Expanded, collapsed and expanded again on one view, so both changes are made and not just
    // both states.
    for (bool collapsed : {false, true, false}) {
        SCOPED_TRACE(collapsed);
        view.setSection(section(QStringLiteral("Errands")), collapsed);
        EXPECT_EQ(accessible(view.headingRow(), QAccessible::Name), QStringLiteral("Section: Errands"));
        EXPECT_EQ(accessible(view.headingRow(), QAccessible::Value),
                  collapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(view.headingRow())->role(), QAccessible::Heading);
        // The chevron's name tells what a click would do, the opposite of the state that the
        // heading row gives as its value.
        EXPECT_EQ(view.chevron()->accessibleName(),
                  collapsed ? QStringLiteral("Expand section") : QStringLiteral("Collapse section"));
        EXPECT_EQ(view.chevron()->rotation(), collapsed ? 0 : 90);
        ASSERT_EQ(view.groupViews().size(), 1);
        // A widget counts as visible only when its parents are shown too, which is why the section
        // is shown before the loop.
        EXPECT_EQ(view.groupViews().first()->isVisible(), !collapsed);
        // Collapsing keeps the group's view for when it opens again.
        if (group) {
            EXPECT_EQ(view.groupViews().first(), group.data());
        }
        group = view.groupViews().first();
    }
}

TEST_F(SectionViewTest, AGroupsFlashReachesPastItsBulletsIntoThePanesMargin)
{
    // The pane's content, with the section in its margins.
    QWidget room;
    room.resize(500, 300);
    // Owned by the room, which is on the stack and deletes the section with it.
    auto *view = new SectionView(*context, &room);
    CategoryGroup bullets;
    bullets.type = ItemType::bullet;
    bullets.runIndex = 0;
    bullets.chunks = {Chunk::loose(item(ItemType::bullet, QStringLiteral("milk"), 1)),
                      Chunk::loose(item(ItemType::bullet, QStringLiteral("eggs"), 2))};
    view->setSection(RenderedSection{QStringLiteral("Shopping"), {bullets}}, false);
    // Leaves 36 pixels to the left and 64 to the right of the section, the margin that the flash
    // is to reach into.
    view->setGeometry(36, 20, 400, 200);
    room.show();
    QCoreApplication::processEvents();

    CategoryGroupView *group = view->groupViews().first();
    CopyFlash *flash = group->flash();
    ASSERT_TRUE(flash);
    const QRect groupBox(group->mapTo(&room, QPoint()), group->size());
    const int outset = SectionView::groupFlashOutset;
    // A child widget is clipped to its parent, so a flash inside the group or the section could
    // not paint in the margin. It has to be a sibling of the section, and so its place, its
    // stacking and its lifetime need care of their own, checked below.
    EXPECT_EQ(flash->parentWidget(), &room);
    // Wider than the group by the outset on either side, with the same top and height.
    EXPECT_EQ(flash->geometry(), groupBox.adjusted(-outset, 0, outset, 0));
    // The first bullet lies clear of the wash's rounded corner.
    auto *first = group->findChildren<BulletItemView *>().first();
    // Only the left edge counts here, so the size is a mere filler.
    const QRect bullet(first->mapTo(&room, QPoint()), QSize(1, 1));
    EXPECT_GE(bullet.left() - flash->geometry().left(), CopyFlash::cornerRadius + 2);

    // It follows the section, lies under it and goes with its group.
    view->move(36, 60);
    // Read straight after the move, with no events run between: the flash has to follow at once
    // and not lag behind the section.
    EXPECT_EQ(flash->geometry().top(), group->mapTo(&room, QPoint()).y());
    // Sibling widgets are stacked in the order of the parent's children, the earlier ones below,
    // so the lower index puts the flash under the section's text.
    EXPECT_LT(room.children().indexOf(flash), room.children().indexOf(view));
    group->scheduleCopy();
    QCoreApplication::processEvents();
    EXPECT_TRUE(flash->isActive());
    // The flash is the room's child, so deleting the group doesn't delete it by ownership. If it
    // weren't removed explicitly it would stay behind in the pane.
    const QPointer<CopyFlash> kept(flash);
    view->setSection(RenderedSection{QStringLiteral("Shopping"), {}}, false);
    // Deferred deletions aren't carried out by processEvents here, so they are sent by hand. The
    // second call takes any that the first one's deletions bring about.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

// A later build's section equal to the one shown is taken without making
// anything again, by the section's view and its groups' views: they keep no
// older build's list of the note's items.
TEST_F(SectionViewTest, AnEqualSectionOfALaterBuildLetsTheOlderItemsGo)
{
    const QString note = QStringLiteral("# Errands\n+ call\n* milk\n* bread\nplain");
    // Each call reads the note afresh, so two results hold equal items but share no list storage.
    // The check on the older list rests on that.
    const auto itemsOf = [&] { return SyncEngine(PrefixMapping::defaults()).sync(1, note, {}, false, false).items; };
    const QSet<QString> uplifted{QStringLiteral("task")};
    // Handed to both builds, so anything it still kept of the older items would show up in the
    // check below as well.
    SectionBuilder::Reuse reuse;
    const QList<NoteItem> older = itemsOf();
    QList<RenderedSection> first = SectionBuilder::buildSections(older, {}, {}, uplifted, &reuse);
    ASSERT_EQ(first.size(), 1);
    SectionView view(*context);
    view.setSection(first.at(0), false);
    view.resize(400, 200);
    view.show();
    const QList<CategoryGroupView *> groups = view.groupViews();
    ASSERT_EQ(groups.size(), 3);
    // The group's id is its type with its run index, the chunk's its kind with the line.
    const QPointer<QWidget> milk = view.groupView(QStringLiteral("bullet-0"))->chunkView(QStringLiteral("loose-2"));
    ASSERT_TRUE(milk);

    const QList<RenderedSection> second = SectionBuilder::buildSections(itemsOf(), {}, {}, uplifted, &reuse);
    view.setSection(second.at(0), false);
    // The first build's sections share the older list, so they must be dropped before the check;
    // otherwise the test itself would keep it alive.
    first = {};
    // True only when no one else shares the list's data. A single copy left in the section's view,
    // in a group's view or in the reuse record would make it false.
    EXPECT_TRUE(older.isDetached());
    // The same widgets, not just equal ones: the later build is taken over without replacing the
    // groups or the row for "milk".
    EXPECT_EQ(view.groupViews(), groups);
    EXPECT_EQ(view.groupView(QStringLiteral("bullet-0"))->chunkView(QStringLiteral("loose-2")), milk.data());
    // Letting the older items go must not leave the view without a section: it now holds the later
    // build's.
    EXPECT_EQ(view.section(), second.at(0));
}

TEST_F(SectionViewTest, ASectionWithoutHeadingShowsOnlyItsGroups)
{
    SectionView view(*context);
    view.setSection(section(std::nullopt), false);
    view.resize(400, 200);
    view.show();
    // No row is made at all, rather than an empty or hidden one, so callers have to expect null
    // here.
    EXPECT_EQ(view.headingRow(), nullptr);
    // The first group starts at the very top, with no space kept for the heading that isn't there.
    EXPECT_EQ(view.groupViews().first()->mapTo(&view, QPoint()).y(), 0);
}

} // namespace
