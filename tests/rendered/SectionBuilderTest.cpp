#include "rendered/SectionBuilder.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Items as the sync engine stores them, built by hand so that each case can
// set exactly the flags it is about.
class Items {
public:
    Items &heading(const QString &text, bool removed = false)
    {
        m_section = text;
        return add(ItemType::heading, text, [&](NoteItem &i) { i.isRemoved = removed; });
    }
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
    std::optional<QString> m_section;
};

const QSet<QString> defaultUplifted{QStringLiteral("task"), QStringLiteral("highlight"), QStringLiteral("question"),
                                    QStringLiteral("quotation")};

QList<RenderedSection> build(const QList<NoteItem> &items, const QSet<QString> &hidden = {},
                             const QSet<QString> &uplifted = defaultUplifted)
{
    return SectionBuilder::buildSections(items, hidden, {}, uplifted);
}

QStringList contents(const CategoryGroup &group)
{
    QStringList texts;
    for (const NoteItem &item : group.items)
        texts.push_back(item.content);
    return texts;
}

TEST(SectionBuilderTest, RemovedHeadingHidesItsWholeSection)
{
    Items items;
    items.heading(QStringLiteral("Kept")).add(ItemType::bullet, QStringLiteral("a"));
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
    EXPECT_EQ(contents(sections[1].categoryGroups[0]),
              (QStringList{QStringLiteral("moved"), QStringLiteral("native")}));
}

TEST(SectionBuilderTest, HiddenContentDropsTheSectionButEmptyLinesDoNot)
{
    Items items;
    items.heading(QStringLiteral("Hidden")).add(ItemType::bullet, QStringLiteral("a"));
    items.heading(QStringLiteral("Blank")).add(ItemType::plainText, QString());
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
    EXPECT_EQ(chunks[0].columns, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(chunks[5].language, QStringLiteral("go"));
}

TEST(SectionBuilderTest, TableCells)
{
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

} // namespace
