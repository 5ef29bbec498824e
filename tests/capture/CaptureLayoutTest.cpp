/*
 * Checks how stored capture settings become buttons, rows and a panel height. JSON text for types,
 * order and disabled keys goes through captureItems, which also consults the callout store and the
 * prefix mapping; balancedRows then splits the resulting items into rows. The height tests take
 * another path: they write the settings and count enabled keys without building items, so a key
 * can add height yet produce no button. The fixture gives its tests a settings file in a temporary
 * directory, plus callouts and prefixes they can extend.
 */
#include "capture/CaptureLayout.h"

#include "LogCapture.h"

#include "TessalyCore/CalloutDefinition.h"
#include "TessalyCore/PrefixMapping.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/CalloutStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QStringList ids(const QList<CaptureItem> &items)
{
    QStringList list;
    for (const CaptureItem &item : items)
        list.push_back(item.id);
    return list;
}

// The items are default-constructed because only their number matters here; the width is fixed at
// 4 per row.
QList<int> rowLengths(int n)
{
    QList<CaptureItem> items(n);
    QList<int> lengths;
    for (const QList<CaptureItem> &row : balancedRows(items, 4))
        lengths.push_back(int(row.size()));
    return lengths;
}

// Member order matters: settings needs the directory's path and callouts loads from settings, so
// both must be constructed after what they read. GoogleTest builds a new fixture for each test, so
// added callouts and prefixes don't carry over.
struct CaptureLayoutTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    CalloutStore callouts = CalloutStore::load(settings);
    PrefixMapping mapping = PrefixMapping::defaults();

    QStringList itemIds(const char *types, const char *order = "[]", const char *disabled = "[]")
    {
        return ids(captureItems(QString::fromUtf8(types), QString::fromUtf8(order), QString::fromUtf8(disabled),
                                callouts, mapping));
    }

    // Passing nullopt stores the callout without giving it a prefix. A failed assertion here
    // leaves only this helper, and the calling test carries on.
    void addCallout(const QString &id, const std::optional<QString> &prefix)
    {
        callouts.add(CalloutDefinition(id, QStringLiteral("Idea ") + id, QStringLiteral("lightbulb"),
                                       QStringLiteral("teal"), QStringLiteral("regular"), false, false));
        if (prefix) {
            ASSERT_TRUE(mapping.setCalloutPrefix(*prefix, id));
        }
    }
};

TEST_F(CaptureLayoutTest, DefaultsGiveTaskImportantQuestionQuoteWithTheirPrefixes)
{
    // This overload takes the lists from settings, where nothing has been stored yet, so the
    // built-in defaults apply.
    const QList<CaptureItem> items = captureItems(settings, mapping);
    ASSERT_EQ(ids(items), (QStringList{"task", "highlight", "question", "quotation"}));
    EXPECT_EQ(items[0].prefixChar, QStringLiteral("+"));
    EXPECT_EQ(items[1].label, QStringLiteral("Important"));
    EXPECT_EQ(items[3].label, QStringLiteral("Quote"));
    EXPECT_EQ(items[2].type, ItemType(ItemType::question));
}

TEST_F(CaptureLayoutTest, KeysAreFilteredAndOrdered)
{
    // With an empty order list the result follows the default order, not the input:
    // "image","plainText" comes out as plainText, image. A partial order puts its own keys first,
    // skips "heading", which has no button, and leaves question and bullet to follow.
    const struct {
        const char *types;
        const char *order;
        const char *disabled;
        QStringList expected;
    } cases[] = {
        {"[]", "[]", "[]", {}},
        {"not json", "[]", "[]", {}},
        {R"(["task","bullet"])", "[]", R"(["task"])", {"bullet"}},
        // Types without a button of their own, and "media" that names none.
        {R"(["heading","stock","media","image","plainText"])", "[]", "[]", {"plainText", "image"}},
        {R"(["task","question","table","bullet"])", R"(["table","task","heading"])", "[]",
         {"table", "task", "question", "bullet"}},
        // An unreadable order list is the default order.
        {R"(["task","question"])", "{", "[]", {"task", "question"}},
        // An unreadable disabled list disables nothing.
        {R"(["task"])", "[]", "[1]", {"task"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemIds(c.types, c.order, c.disabled), c.expected) << c.types << " / " << c.order;
}

TEST_F(CaptureLayoutTest, CustomCalloutsNeedAPrefixAndComeAfterTheTypesUnlessOrdered)
{
    addCallout(QStringLiteral("idea"), QStringLiteral("|"));
    addCallout(QStringLiteral("bare"), std::nullopt);
    // Of these five keys two survive: "bare" has no prefix, "gone" was never added, and
    // "callout:highlight" yields no item either.
    const char *types = R"(["callout:idea","callout:bare","callout:gone","callout:highlight","task"])";
    EXPECT_EQ(itemIds(types), (QStringList{"task", "callout:idea"}));
    EXPECT_EQ(itemIds(types, R"(["callout:idea"])"), (QStringList{"callout:idea", "task"}));

    const QList<CaptureItem> items = captureItems(QString::fromUtf8(types), QStringLiteral("[]"),
                                                  QStringLiteral("[]"), callouts, mapping);
    EXPECT_EQ(items[1].prefixChar, QStringLiteral("|"));
    EXPECT_EQ(items[1].label, QStringLiteral("Idea idea"));
    EXPECT_EQ(items[1].paletteColorId, QStringLiteral("teal"));
    // A custom callout is recognised by its id and carries no item type, so code reading the type
    // must allow for its absence.
    EXPECT_FALSE(items[1].type);
}

TEST(CaptureLayoutRowsTest, RowsAreBalancedNeverPadded)
{
    // The row count is n / 4 rounded up, and the items are spread so that lengths differ by at
    // most one, longer rows first. For 10 that is three rows, 4, 3, 3, rather than 4, 4, 2.
    const struct {
        int n;
        QList<int> lengths;
    } cases[] = {
        {0, {}}, {1, {1}}, {4, {4}}, {5, {3, 2}}, {6, {3, 3}}, {7, {4, 3}}, {9, {3, 3, 3}}, {10, {4, 3, 3}},
        {13, {4, 3, 3, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowLengths(c.n), c.lengths) << c.n;

    QList<CaptureItem> items;
    for (const char *id : {"a", "b", "c", "d", "e"})
        items.push_back({QString::fromUtf8(id), {}, {}, {}, {}});
    const QList<QList<CaptureItem>> rows = balancedRows(items, 4);
    // Five items make rows of 3 and 2, so joining the two must give back the input order with
    // nothing lost or repeated.
    EXPECT_EQ(ids(rows[0]) + ids(rows[1]), (QStringList{"a", "b", "c", "d", "e"}));
    // A width of zero gives no rows, even with items waiting.
    EXPECT_TRUE(balancedRows(items, 0).isEmpty());
}

TEST_F(CaptureLayoutTest, PanelHeightCountsEnabledKeysEvenWithoutButtons)
{
    // An absent setting differs from an empty list: without stored types four keys count, with
    // "[]" none do. Height is 188 plus 64 per row of up to four keys, so 5 keys need two rows, 188
    // + 128 = 316. A repeated key counts once.
    const struct {
        std::optional<const char *> types;
        std::optional<const char *> disabled;
        int count;
        double height;
    } cases[] = {
        {std::nullopt, std::nullopt, 4, 252},
        {"[]", std::nullopt, 0, 188},
        // Unreadable text gives way to the default list.
        {"not json", std::nullopt, 4, 252},
        {R"(["task","bullet","heading","callout:gone","image"])", std::nullopt, 5, 316},
        {R"(["task","table"])", std::nullopt, 1, 252}, // table is disabled by default
        {R"(["task","table"])", "[]", 2, 252},
        {R"(["task","task"])", R"(["table"])", 1, 252},
    };
    // The cases share one settings object, so an absent value has to be removed explicitly or the
    // previous case's text would still apply.
    for (const auto &c : cases) {
        if (c.types)
            settings.setString(QStringLiteral("quickCaptureTypes"), QString::fromUtf8(*c.types));
        else
            settings.remove(QStringLiteral("quickCaptureTypes"));
        if (c.disabled)
            settings.setString(QStringLiteral("disabledPrefixes"), QString::fromUtf8(*c.disabled));
        else
            settings.remove(QStringLiteral("disabledPrefixes"));
        EXPECT_EQ(activeCaptureTypeCount(settings), c.count) << c.types.value_or("absent");
        EXPECT_EQ(computePanelHeight(settings), c.height) << c.types.value_or("absent");
    }
    // Thirteen keys fill four rows: 188 + 4 * 64 = 444.
    EXPECT_EQ(panelHeightForCount(13), 444);
}

TEST_F(CaptureLayoutTest, PanelHeightIsLogged)
{
    // The capture must exist before the call whose output it collects. Comparing the whole list
    // also proves that exactly one line is logged.
    test::LogCapture log(log::quickCaptureDrop());
    computePanelHeight(settings);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("computePanelHeight: activeCount=4 rows=1 height=252.000000")});
}

TEST(DecodeStringListTest, OnlyAnArrayOfStringsDecodes)
{
    EXPECT_EQ(decodeStringList(QStringLiteral(R"(["a","b"])")), (QStringList{"a", "b"}));
    // One element that isn't a string empties the whole result: "a" is not salvaged from the array
    // that also holds null.
    for (const char *text : {"", "{}", "[1]", R"(["a",null])", "[", "\"a\""})
        EXPECT_TRUE(decodeStringList(QString::fromUtf8(text)).isEmpty()) << text;
}

} // namespace
