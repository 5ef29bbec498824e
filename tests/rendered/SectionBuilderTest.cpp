/*
 * Checks how a flat list of note items becomes sections, category groups and chunks, and how a
 * later build takes over parts of an earlier one. The tests of single rules mostly build their
 * items by hand; the reuse tests run note lines through the sync engine and compare a build given
 * a Reuse with one given none. A Reuse carries state from build to build, so the order of calls on
 * it matters: each build sets up what the next can take. Equality covers content and not identity,
 * so equal sections may differ in identity, and identity is what shows that a part was taken over.
 */
#include "rendered/SectionBuilder.h"

#include "TessalyCore/PrefixMapping.h"
#include "storage/SyncEngine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;

namespace {

// Items as the sync engine stores them, built by hand so that each case can
// set exactly the flags it is about.
class Items {
public:
    // The section is set before the item is added, so a heading carries its own text as its
    // section, as do the items that follow. A removed heading sets it too: the items under it
    // still name it and have no removed flag of their own.
    Items &heading(const QString &text, bool removed = false)
    {
        m_section = text;
        return add(ItemType::heading, text, [&](NoteItem &i) { i.isRemoved = removed; });
    }
    // The adjustment runs after the defaults are filled in, so it can override any of them.
    // Changing sectionHeading there moves this one item and leaves m_section alone: the next item
    // falls under the current heading again. Line number and sort order are the item's position in
    // the list, counted from 0.
    template <typename Adjust>
    Items &add(ItemType type, const QString &content, Adjust adjust)
    {
        NoteItem item;
        item.type = type;
        item.content = content;
        item.sectionHeading = m_section;
        item.lineNumber = m_items.size();
        item.sortOrder = m_items.size();
        adjust(item);
        m_items.push_back(item);
        return *this;
    }
    Items &add(ItemType type, const QString &content)
    {
        return add(type, content, [](NoteItem &) {});
    }
    QList<NoteItem> list() const { return m_items; }

private:
    QList<NoteItem> m_items;
    // Empty until the first heading, so items added before it belong to no section heading.
    std::optional<QString> m_section;
};

// An uplifted category is gathered into one group per section, wherever its items stand, and the
// group's id has no number. Other categories are grouped where they stand and numbered, so bullets
// on both sides of a table give bullet-0 and bullet-1.
const QSet<QString> defaultUplifted{QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("question"),
                                    QStringLiteral("quotation")};

QList<RenderedSection> build(const QList<NoteItem> &items, const QSet<QString> &hidden = {},
                             const QSet<QString> &uplifted = defaultUplifted)
{
    // The empty third argument is the category order: no category is ranked above another by it.
    return SectionBuilder::buildSections(items, hidden, {}, uplifted);
}

QStringList contents(const CategoryGroup &group)
{
    QStringList texts;
    for (const NoteItem &item : group.items())
        texts.push_back(item.content);
    return texts;
}

TEST(SectionBuilderTest, RemovedHeadingHidesItsWholeSection)
{
    Items items;
    items.heading(QStringLiteral("Kept")).add(ItemType::bullet, QStringLiteral("a"));
    // Just the heading is removed here. Its bullet has no flag set and disappears because the
    // section it names does.
    items.heading(QStringLiteral("Gone"), true).add(ItemType::bullet, QStringLiteral("b"));
    const auto sections = build(items.list());
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].id(), QStringLiteral("Kept"));
}

TEST(SectionBuilderTest, CompletedItemsGoExceptTasks)
{
    const auto completed = [](NoteItem &i) { i.isCompleted = true; };
    Items items;
    items.add(ItemType::task, QStringLiteral("task"), completed)
        .add(ItemType::highlight, QStringLiteral("highlight"), completed)
        .add(ItemType::bullet, QStringLiteral("bullet"), completed)
        .add(ItemType::bullet, QStringLiteral("open"))
        .add(ItemType::bullet, QStringLiteral("removed"), [](NoteItem &i) { i.isRemoved = true; });
    // There is no heading, yet the items still form a section. The completed highlight and bullet
    // and the removed bullet leave no empty group behind, so two groups remain: the task,
    // completed as it is, and the open bullet.
    const auto sections = build(items.list());
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections[0].categoryGroups.size(), 2);
    EXPECT_EQ(contents(sections[0].categoryGroups[0]), QStringList{QStringLiteral("task")});
    EXPECT_EQ(contents(sections[0].categoryGroups[1]), QStringList{QStringLiteral("open")});
}

// An item moved under a heading further down waits for it; one moved under
// a heading that never comes is not shown.
TEST(SectionBuilderTest, ItemsBeforeTheirHeadingJoinItLater)
{
    Items items;
    items.heading(QStringLiteral("One"))
        .add(ItemType::bullet, QStringLiteral("moved"), [](NoteItem &i) { i.sectionHeading = QStringLiteral("Two"); })
        .add(ItemType::bullet, QStringLiteral("lost"), [](NoteItem &i) { i.sectionHeading = QStringLiteral("None"); })
        .add(ItemType::bullet, QStringLiteral("stays"))
        .heading(QStringLiteral("Two"))
        .add(ItemType::bullet, QStringLiteral("native"));
    const auto sections = build(items.list());
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].id(), QStringLiteral("One"));
    EXPECT_EQ(contents(sections[0].categoryGroups[0]), QStringList{QStringLiteral("stays")});
    EXPECT_EQ(sections[1].id(), QStringLiteral("Two"));
    // The moved item comes first because it stands before the native one in the list: joining a
    // later section does not put it at the end.
    EXPECT_EQ(contents(sections[1].categoryGroups[0]),
              (QStringList{QStringLiteral("moved"), QStringLiteral("native")}));
}

TEST(SectionBuilderTest, HiddenContentDropsTheSectionButEmptyLinesDoNot)
{
    Items items;
    items.heading(QStringLiteral("Hidden")).add(ItemType::bullet, QStringLiteral("a"));
    items.heading(QStringLiteral("Blank")).add(ItemType::plainText, QString());
    // With bullets hidden, the first section has nothing left to show and goes. The second holds
    // an empty plain text line, which makes no group but keeps the section. A section can
    // therefore have no groups at all, and code that takes the first one has to check.
    const auto sections = build(items.list(), {QStringLiteral("bullet")});
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].id(), QStringLiteral("Blank"));
    EXPECT_TRUE(sections[0].categoryGroups.isEmpty());
}

TEST(SectionBuilderTest, SummaryGroupsOfEqualRankKeepTheirFirstAppearance)
{
    Items items;
    items.add(ItemType::callout, QStringLiteral("b"), [](NoteItem &i) { i.calloutId = QStringLiteral("beta"); })
        .add(ItemType::callout, QStringLiteral("a"), [](NoteItem &i) { i.calloutId = QStringLiteral("alpha"); });
    // No order is given, so both callouts rank the same and beta stays first, as in the note;
    // sorting by name would put alpha first. The category key is written with a colon,
    // callout:alpha, and the group id with a hyphen, callout-alpha.
    const auto sections =
        build(items.list(), {}, {QStringLiteral("callout:alpha"), QStringLiteral("callout:beta")});
    ASSERT_EQ(sections[0].categoryGroups.size(), 2);
    EXPECT_EQ(sections[0].categoryGroups[0].id(), QStringLiteral("callout-beta"));
    EXPECT_EQ(sections[0].categoryGroups[1].id(), QStringLiteral("callout-alpha"));
    EXPECT_EQ(sections[0].categoryGroups[1].key(), QStringLiteral("callout:alpha"));
}

TEST(SectionBuilderTest, NamedBlocksFollowNameAndBlockNotKind)
{
    const auto inBlock = [](const char *group) {
        return [group](NoteItem &i) {
            i.blockName = QStringLiteral("List");
            i.blockGroupId = QString::fromLatin1(group);
        };
    };
    Items items;
    items.add(ItemType::bullet, QStringLiteral("a"), inBlock("g1"))
        .add(ItemType::task, QStringLiteral("b"), inBlock("g1"))
        .add(ItemType::bullet, QStringLiteral("c"), inBlock("g2"))
        .add(ItemType::bullet, QStringLiteral("d"));
    // The bullet and the task share name and block, so they make one chunk despite their kinds.
    // The third item has the same name but another block and starts a new chunk; the last has no
    // block and is loose. The number in each id is the position of the chunk's first item: 0, 2
    // and 3.
    const QList<Chunk> chunks = SectionBuilder::buildChunks(items.list());
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].id(), QStringLiteral("block-List-0"));
    EXPECT_EQ(chunks[0].items.size(), 2);
    EXPECT_EQ(chunks[1].id(), QStringLiteral("block-List-2"));
    EXPECT_EQ(chunks[2].id(), QStringLiteral("loose-3"));
}

TEST(SectionBuilderTest, BlockChunksStopAtTheFirstItemThatDoesNotBelong)
{
    const auto group = [](const char *id) { return [id](NoteItem &i) { i.blockGroupId = QString::fromLatin1(id); }; };
    Items items;
    // The two table rows without a block id join, and the row with one starts its own chunk. The
    // highlight and the question share a block id but differ in kind, so they stay apart, unlike
    // items in a block with a name.
    items.add(ItemType::table, QStringLiteral("a|b"))
        .add(ItemType::table, QStringLiteral("1|2"))
        .add(ItemType::table, QStringLiteral("x|y"), group("t"))
        .add(ItemType::highlight, QStringLiteral("h1"), group("c"))
        .add(ItemType::question, QStringLiteral("q"), group("c"))
        .add(ItemType::math, QStringLiteral("1+1"))
        .add(ItemType::code, QStringLiteral("x"), [](NoteItem &i) {
            i.blockGroupId = QStringLiteral("k");
            i.languageHint = QStringLiteral("go");
        });
    const QList<Chunk> chunks = SectionBuilder::buildChunks(items.list());
    QStringList ids;
    for (const Chunk &chunk : chunks)
        ids.push_back(chunk.id());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("table-0"), QStringLiteral("table-2"), QStringLiteral("callout-3"),
                                QStringLiteral("callout-4"), QStringLiteral("loose-5"), QStringLiteral("code-6")}));
    // The columns come from the table's first row, a|b, and the language from the hint on the code
    // item.
    EXPECT_EQ(chunks[0].columns(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(chunks[5].language(), QStringLiteral("go"));
}

// A group keeps no list of its items: they come from its chunks, in note
// order, loose items and blocks alike.
TEST(SectionBuilderTest, AGroupsItemsAreThoseOfItsChunksInOrder)
{
    const auto inBlock = [](NoteItem &i) { i.blockGroupId = QStringLiteral("c"); };
    Items items;
    // The four highlights are gathered from across the section into three chunks: h1 alone, h2
    // with h3 as a block, and h4 alone. The table group has two chunks, since the third row has a
    // block id and the first two have none. The bullets lie on both sides of the table and form
    // two groups of one chunk each.
    items.add(ItemType::highlight, QStringLiteral("h1"))
        .add(ItemType::highlight, QStringLiteral("h2"), inBlock)
        .add(ItemType::highlight, QStringLiteral("h3"), inBlock)
        .add(ItemType::bullet, QStringLiteral("b1"))
        .add(ItemType::highlight, QStringLiteral("h4"))
        .add(ItemType::table, QStringLiteral("a|b"))
        .add(ItemType::table, QStringLiteral("1|2"))
        .add(ItemType::table, QStringLiteral("x|y"), inBlock)
        .add(ItemType::bullet, QStringLiteral("b2"));
    const auto sections = build(items.list());
    ASSERT_EQ(sections.size(), 1);
    const QList<CategoryGroup> &groups = sections[0].categoryGroups;
    QStringList ids;
    QList<QStringList> texts;
    QList<qsizetype> chunkCounts;
    for (const CategoryGroup &group : groups) {
        EXPECT_TRUE(group.hasItems());
        ids.push_back(group.id());
        texts.push_back(contents(group));
        chunkCounts.push_back(group.chunks.size());
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("highlight"), QStringLiteral("bullet-0"), QStringLiteral("table-0"),
                                QStringLiteral("bullet-1")}));
    EXPECT_EQ(texts, (QList<QStringList>{
                         {QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4")},
                         {QStringLiteral("b1")},
                         {QStringLiteral("a|b"), QStringLiteral("1|2"), QStringLiteral("x|y")},
                         {QStringLiteral("b2")}}));
    EXPECT_EQ(chunkCounts, (QList<qsizetype>{3, 1, 2, 1}));
    EXPECT_FALSE(CategoryGroup().hasItems());
}

TEST(SectionBuilderTest, TableCells)
{
    // A line is cut at each bar, so n bars give n + 1 cells: || gives three empty ones, and the
    // outer bars of | a | b | give an empty cell at either end. An empty line is one empty cell,
    // not none. Trimming takes tabs, no-break spaces and em spaces as well as plain ones.
    const struct {
        QString line;
        QStringList cells;
    } cases[] = {
        {QStringLiteral("| a | b |"), {QString(), QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QString(), {QString()}},
        {QStringLiteral("plain"), {QStringLiteral("plain")}},
        {QStringLiteral("\t\u00A0x\u2003| y\t"), {QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("a\n|b"), {QStringLiteral("a\n"), QStringLiteral("b")}}, // line breaks stay
        {QStringLiteral("||"), {QString(), QString(), QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(SectionBuilder::tableCells(c.line), c.cells);
    }
}

// Items of a note's lines as the sync engine gives them.
QList<NoteItem> itemsOf(const QStringList &lines)
{
    // Each call uses an engine of its own, so nothing carries over from one call to the next, and
    // two calls with the same lines give equal items in separate lists.
    SyncEngine engine(PrefixMapping::defaults());
    return engine.sync(1, lines.join(QLatin1Char('\n')), {}, false, false).items;
}

// The display settings of a build, in the order the cases list them in braces. Left empty, it
// hides nothing, ranks nothing and uplifts the default categories. A case that gives the third set
// replaces the default instead of adding to it.
struct Display {
    QSet<QString> hidden;
    QStringList order;
    QSet<QString> uplifted = defaultUplifted;
};

// A build that takes what it can from the last one gives exactly what a
// build from nothing gives, whatever changed in between; and it does take
// the sections nothing touched.
TEST(SectionBuilderTest, ABuildReusingTheLastGivesWhatABuildFromNothingGives)
{
    // The cases below address these lines by index, from 0 for the intro to 20 for the last
    // bullet, so a line added or removed here shifts what they edit. Inserting at 21 appends.
    const QStringList base{
        QStringLiteral("plain intro"),      QStringLiteral("# One"),         QStringLiteral("+ task one"),
        QStringLiteral("* bullet one"),     QStringLiteral("! highlight one"), QStringLiteral("# Two"),
        QStringLiteral("* bullet two"),     QStringLiteral("* bullet two b"), QStringLiteral("plain two"),
        QStringLiteral("`cpp"),             QStringLiteral("int f() {"),     QStringLiteral("}"),
        QStringLiteral("`"),                QStringLiteral("# Three"),       QStringLiteral("+ task three"),
        QStringLiteral("& a | b"),          QStringLiteral("& 1 | 2"),       QStringLiteral(""),
        QStringLiteral("? question three"), QStringLiteral("# Four"),        QStringLiteral("* bullet four"),
    };
    using Edit = std::function<void(QStringList &)>;
    // Line and text are captured by value because the edit runs after this call has returned;
    // captured by reference, they would be gone by then.
    const auto replace = [](int line, const char *text) {
        return Edit([=](QStringList &l) { l[line] = QString::fromUtf8(text); });
    };
    const auto insert = [](int line, const char *text) {
        return Edit([=](QStringList &l) { l.insert(line, QString::fromUtf8(text)); });
    };
    const auto remove = [](int line) { return Edit([=](QStringList &l) { l.removeAt(line); }); };
    const auto none = Edit([](QStringList &) {});
    // In the case that moves an item, takeAt(2) runs before the insert, so index 15 counts in the
    // shortened list. Task one lands between the two table rows of section Three and splits the
    // table as well as changing section.
    const struct {
        const char *name;
        Edit edit;
        Display display;
    } cases[] = {
        {"line changed", replace(6, "* bullet 2"), {}},
        {"line changed to another kind", replace(6, "+ bullet two"), {}},
        {"line inserted, later lines move", insert(2, "* new"), {}},
        {"line deleted, later lines move", remove(3), {}},
        {"empty line made plain text", replace(17, "now words"), {}},
        {"heading added that splits a section", insert(8, "# Split"), {}},
        {"heading removed, its items join the section above", remove(5), {}},
        {"heading renamed", replace(13, "# Third"), {}},
        {"item moved to another section",
         Edit([](QStringList &l) { l.insert(15, l.takeAt(2)); }), {}},
        {"repeated heading", insert(21, "# One"), {}},
        {"section before the first heading emptied", remove(0), {}},
        {"everything removed", Edit([](QStringList &l) { l.clear(); }), {}},
        {"category order changed", none, {{}, {QStringLiteral("highlight"), QStringLiteral("task")}}},
        {"category hidden", none, {{QStringLiteral("bullet")}, {}}},
        {"uplifted categories changed", none, {{}, {}, {QStringLiteral("bullet")}}},
        {"hidden category edited", replace(6, "* bullet 2"), {{QStringLiteral("bullet")}, {}}},
    };
    // Stands in front of the helper of the same name in this test. A null reuse is a build from
    // nothing, the measure for the others.
    const auto build = [](const QList<NoteItem> &items, const Display &display, SectionBuilder::Reuse *reuse) {
        return SectionBuilder::buildSections(items, display.hidden, display.order, display.uplifted, reuse);
    };
    const QList<NoteItem> baseItems = itemsOf(base);
    // Also one reuse through all the edits, each on top of the last.
    SectionBuilder::Reuse chained;
    build(baseItems, {}, &chained);
    QStringList lines = base;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList edited = base;
        c.edit(edited);
        const QList<NoteItem> items = itemsOf(edited);
        const QList<RenderedSection> full = build(items, c.display, nullptr);
        // Two empty builds would compare equal and prove nothing, so the engine has to give items
        // unless the edit cleared every line.
        ASSERT_FALSE(items.isEmpty() && !edited.isEmpty());

        // Primed with the unedited note under the default display, so the next build meets exactly
        // one change. Where a case alters the display alone, the items are the same as before, and
        // a section may be taken over only if the new settings would build it alike.
        SectionBuilder::Reuse reuse;
        build(baseItems, {}, &reuse);
        EXPECT_EQ(build(items, c.display, &reuse), full);
        // And back again, from the edit's build.
        EXPECT_EQ(build(baseItems, {}, &reuse), build(baseItems, {}, nullptr));

        c.edit(lines);
        const QList<NoteItem> chainedItems = itemsOf(lines);
        EXPECT_EQ(build(chainedItems, c.display, &chained), build(chainedItems, c.display, nullptr));
    }
}

TEST(SectionBuilderTest, UntouchedSectionsAreTakenOverAndNotFinishedAgain)
{
    QStringList lines{QStringLiteral("# One"), QStringLiteral("* a"), QStringLiteral("# Two"), QStringLiteral("* b"),
                      QStringLiteral("# Three"), QStringLiteral("* c")};
    QStringList finished;
    // Runs on a section that was built anew, and its changes stay with the section when a later
    // build takes it over. It takes the first group and chunk unchecked, which holds here because
    // each section has one bullet.
    const SectionBuilder::Finish finish = [&](RenderedSection &section) {
        finished.push_back(section.id());
        section.categoryGroups.first().chunks.first().setLanguage(QStringLiteral("marked"));
    };
    SectionBuilder::Reuse reuse;
    const QList<RenderedSection> first =
        SectionBuilder::buildSections(itemsOf(lines), {}, {}, defaultUplifted, &reuse, finish);
    EXPECT_EQ(finished, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));

    finished.clear();
    // Index 3 is the bullet under Two. No line moves, so the sections One and Three are left as
    // they were.
    lines[3] = QStringLiteral("* b changed");
    const QList<RenderedSection> second =
        SectionBuilder::buildSections(itemsOf(lines), {}, {}, defaultUplifted, &reuse, finish);
    EXPECT_EQ(finished, QStringList{QStringLiteral("Two")});
    ASSERT_EQ(second.size(), 3);
    // Taken over whole, as finished then, with the identities of then.
    for (const qsizetype s : {0, 2}) {
        EXPECT_EQ(second[s].identity, first[s].identity);
        EXPECT_EQ(second[s].categoryGroups.first().identity, first[s].categoryGroups.first().identity);
        EXPECT_EQ(second[s].categoryGroups.first().chunks.first().identity,
                  first[s].categoryGroups.first().chunks.first().identity);
    }
    // The changed bullet is the sole content of its section, so the group gets a new identity
    // along with the section.
    EXPECT_NE(second[1].identity, first[1].identity);
    EXPECT_NE(second[1].categoryGroups.first().identity, first[1].categoryGroups.first().identity);
    // One and Three bear the mark from the first build, as finish was not called for them this
    // time; Two was marked again when it was rebuilt.
    for (const RenderedSection &section : second)
        EXPECT_EQ(section.categoryGroups.first().chunks.first().language(), QStringLiteral("marked"));

    // A cleared reuse builds everything again.
    finished.clear();
    // The lines are those of the build just before, so without the clear all three sections would
    // be taken over and finish would not run.
    reuse.clear();
    SectionBuilder::buildSections(itemsOf(lines), {}, {}, defaultUplifted, &reuse, finish);
    EXPECT_EQ(finished.size(), 3);
}

// Whether every item the sections' chunks read lies in the storage of
// `items`: read there, not copied.
bool readsFrom(const QList<RenderedSection> &sections, const QList<NoteItem> &items)
{
    // The items may lie in another list's storage, and the built-in < gives no defined order for
    // pointers into different arrays. std::less does.
    const std::less<const NoteItem *> before;
    for (const RenderedSection &section : sections) {
        for (const CategoryGroup &group : section.categoryGroups) {
            for (const Chunk &chunk : group.chunks) {
                // The loop binds by reference because the address is what is tested: a copy in a
                // loop variable would lie outside the list. The range is half open, so an item at
                // the end pointer does not count as inside. With no sections the answer is true,
                // so the callers check the sections by other means.
                for (const NoteItem &item : chunk.items) {
                    if (before(&item, items.constData()) || !before(&item, items.constData() + items.size()))
                        return false;
                }
            }
        }
    }
    return true;
}

// Sections read their items from the list the build was given, and one
// taken over by a later build reads that build's: no build keeps the list
// of an older one alive.
TEST(SectionBuilderTest, SectionsReadTheirBuildsItemsAndKeepNoOlderList)
{
    QStringList lines{QStringLiteral("plain intro"), QStringLiteral("# One"), QStringLiteral("* a"),
                      QStringLiteral("+ task"),      QStringLiteral("`cpp"),  QStringLiteral("int f();"),
                      QStringLiteral("`"),           QStringLiteral("# Two"), QStringLiteral("* b"),
                      QStringLiteral("plain two")};
    SectionBuilder::Reuse reuse;
    const QList<NoteItem> a = itemsOf(lines);
    QList<RenderedSection> first = SectionBuilder::buildSections(a, {}, {}, defaultUplifted, &reuse);
    ASSERT_EQ(first.size(), 3);
    EXPECT_TRUE(readsFrom(first, a));
    // A list is detached when nothing else shares its storage. Here the sections, which read from
    // it, still hold it.
    EXPECT_FALSE(a.isDetached());

    // The same items in a list of their own: every section is taken over.
    const QList<NoteItem> b = itemsOf(lines);
    // Separate storage is what lets readsFrom tell the two lists apart.
    ASSERT_NE(b.constData(), a.constData());
    QList<RenderedSection> second = SectionBuilder::buildSections(b, {}, {}, defaultUplifted, &reuse);
    EXPECT_EQ(second, SectionBuilder::buildSections(b, {}, {}, defaultUplifted));
    // The identities stay although the items now come from another list: a section taken over is
    // pointed at the new storage without counting as changed.
    for (qsizetype s = 0; s < second.size(); ++s)
        EXPECT_EQ(second[s].identity, first[s].identity);
    EXPECT_TRUE(readsFrom(second, b));
    // The first result still reads the old list and has to go before the check. If the list is
    // then unshared, neither the reuse nor the second result has kept it, which would otherwise
    // hold a whole old note in memory.
    first = {};
    EXPECT_TRUE(a.isDetached());

    // A line changed: its section is built anew, the others taken over, all
    // over the new list.
    lines[8] = QStringLiteral("* b changed");
    const QList<NoteItem> c = itemsOf(lines);
    const QList<RenderedSection> third = SectionBuilder::buildSections(c, {}, {}, defaultUplifted, &reuse);
    EXPECT_EQ(third, SectionBuilder::buildSections(c, {}, {}, defaultUplifted));
    // Index 2 is section Two, after the intro and One. This comparison needs the second result, so
    // it comes before that is emptied below.
    EXPECT_NE(third[2].identity, second[2].identity);
    EXPECT_TRUE(readsFrom(third, c));
    second = {};
    EXPECT_TRUE(b.isDetached());
}

// In a section built anew, what did not change keeps the last build's
// identity: whole groups, and the leading chunks of a changed group. What is
// made from them (the pane's rows) tells them apart by that. They read the
// new build's items all the same.
TEST(SectionBuilderTest, ASectionBuiltAnewKeepsTheIdentitiesOfWhatDidNotChange)
{
    QStringList lines{QStringLiteral("# One"), QStringLiteral("* a"), QStringLiteral("* b"), QStringLiteral("plain"),
                      QStringLiteral("+ task 1"), QStringLiteral("+ task 2")};
    SectionBuilder::Reuse reuse;
    QList<NoteItem> before = itemsOf(lines);
    QList<RenderedSection> first = SectionBuilder::buildSections(before, {}, {}, defaultUplifted, &reuse);
    // One change in the middle and one addition at the end. The lines before and between keep
    // their numbers, so the bullets and the first two tasks are the same as before.
    lines[3] = QStringLiteral("plain changed");
    lines.append(QStringLiteral("+ task 3"));
    const QList<NoteItem> after = itemsOf(lines);
    const QList<RenderedSection> second = SectionBuilder::buildSections(after, {}, {}, defaultUplifted, &reuse);
    // What a build from nothing gives, all the same.
    EXPECT_EQ(second, SectionBuilder::buildSections(itemsOf(lines), {}, {}, defaultUplifted));
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0].identity, first[0].identity);
    // The return type is spelled out because the lambda would otherwise return a copy. An id that
    // is not found gives an empty group, static so that the reference outlives the call; the
    // checks on chunk counts catch that before a chunk is read.
    const auto group = [](const QList<RenderedSection> &sections, const QString &id) -> const CategoryGroup & {
        for (const CategoryGroup &group : sections[0].categoryGroups) {
            if (group.id() == id)
                return group;
        }
        static const CategoryGroup none;
        return none;
    };
    const CategoryGroup &bullets = group(second, QStringLiteral("bullet-0"));
    const CategoryGroup &bulletsBefore = group(first, QStringLiteral("bullet-0"));
    EXPECT_EQ(bullets.identity, bulletsBefore.identity);
    ASSERT_EQ(bullets.chunks.size(), 2);
    EXPECT_EQ(bullets.chunks[0].identity, bulletsBefore.chunks[0].identity);
    EXPECT_EQ(bullets.chunks[1].identity, bulletsBefore.chunks[1].identity);
    const CategoryGroup &tasks = group(second, QStringLiteral("task"));
    const CategoryGroup &tasksBefore = group(first, QStringLiteral("task"));
    // Each task is a loose chunk, so there were two and now there are three. The group has grown
    // and counts as new, while the two leading chunks are matched with their predecessors and keep
    // their identities.
    ASSERT_EQ(tasks.chunks.size(), 3);
    ASSERT_EQ(tasksBefore.chunks.size(), 2);
    EXPECT_NE(tasks.identity, tasksBefore.identity);
    EXPECT_EQ(tasks.chunks[0].identity, tasksBefore.chunks[0].identity);
    EXPECT_EQ(tasks.chunks[1].identity, tasksBefore.chunks[1].identity);
    // The id is the same in both builds: it says which group this is, while the identity says
    // whether it is unchanged. With its one line edited, group and chunk both get a new one.
    const CategoryGroup &plain = group(second, QStringLiteral("plainText-0"));
    EXPECT_NE(plain.identity, group(first, QStringLiteral("plainText-0")).identity);
    EXPECT_NE(plain.chunks[0].identity, group(first, QStringLiteral("plainText-0")).chunks[0].identity);

    // What kept an identity reads the new items; the old list is let go.
    EXPECT_TRUE(readsFrom(second, after));
    // The references taken from the first result end here, so no comparison with it can follow.
    // The old list is then unshared: keeping an identity did not keep the old items.
    first = {};
    EXPECT_TRUE(before.isDetached());
}

} // namespace
