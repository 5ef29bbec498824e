/*
 * Checks how a rule such as "teh | the @ Shopping" is parsed and how a list of rules rewrites an
 * item's text. The parse test compares whole FindDirective values with ones filled in by hand. The
 * other tests pass rules to applyReplacements along with the item's type, line, heading and block
 * name, which together decide whether a rule applies. Rules run in list order, each working on the
 * text left by the one before, and the last two tests pin the length limit on that text.
 */
#include "TessalyCore/FindDirective.h"
#include "TessalyCore/PrefixMapping.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

FindDirective directive(const char *content, int line = 100, bool inlineOff = false)
{
    return FindDirective(QString::fromUtf8(content), PrefixMapping::defaults(), line, inlineOff);
}

std::optional<QString> text(const char *s)
{
    return QString::fromUtf8(s);
}

// Fills the fields directly, so expected values bypass the parser under test. The 7 matches the
// line number the row loop passes to the constructor.
FindDirective made(const QString &term, std::optional<QString> replacement, std::optional<ItemType> target,
                   std::optional<QString> heading, std::optional<QString> blockName, std::optional<ItemType> locationType)
{
    FindDirective d;
    d.searchTerm = term;
    d.replacement = std::move(replacement);
    d.targetType = target;
    d.lineNumber = 7;
    d.locationHeading = std::move(heading);
    d.locationBlockName = std::move(blockName);
    d.locationType = locationType;
    return d;
}

} // namespace

TEST(FindDirective, ParsesTermReplacementAndLocation)
{
    struct Row {
        const char *content;
        bool inlineOff;
        FindDirective expected;
    };
    using K = ItemType;
    // The last separator splits: "a | b | c" searches for "a | b", and "x @ y @ z" is bound to
    // "z". A type prefix comes off when text follows it directly, so "+milk" targets tasks with
    // the term "milk", while "+ milk" stays literal. As a location, "`notes" gives a type and a
    // name, and "!" a type alone. With inlineOff set, the first star of "**bold**" is read as the
    // bullet prefix, leaving "*bold**".
    const Row rows[] = {
        {"teh | the", false, made(QStringLiteral("teh"), text("the"), {}, {}, {}, {})},
        {"milk", false, made(QStringLiteral("milk"), {}, {}, {}, {}, {})},
        {"a | b | c", false, made(QStringLiteral("a | b"), text("c"), {}, {}, {}, {})},
        {"x @ y @ z", false, made(QStringLiteral("x @ y"), {}, {}, text("z"), {}, {})},
        {"+milk | oat milk @ Shopping", false, made(QStringLiteral("milk"), text("oat milk"), K::task, text("Shopping"), {}, {})},
        {"+ milk | x", false, made(QStringLiteral("+ milk"), text("x"), {}, {}, {}, {})},
        {"+ | x", false, made(QStringLiteral("+"), text("x"), {}, {}, {}, {})},
        {"old | new @ `notes", false, made(QStringLiteral("old"), text("new"), {}, {}, text("notes"), K::code)},
        {"old | new @ !", false, made(QStringLiteral("old"), text("new"), {}, {}, {}, K::highlight)},
        {"old | new @", false, made(QStringLiteral("old"), text("new @"), {}, {}, {}, {})},
        {"old | new @ \t ", false, made(QStringLiteral("old"), text("new @"), {}, {}, {}, {})},
        {"**bold** | x", false, made(QStringLiteral("bold"), text("x"), {}, {}, {}, {})},
        {"**bold** | x", true, made(QStringLiteral("*bold**"), text("x"), K::bullet, {}, {}, {})},
        // Only the term loses its markers; the replacement stays as written.
        {"*a* | **b**", false, made(QStringLiteral("a"), text("**b**"), {}, {}, {}, {})},
        // An empty side of " | " leaves the whole rest as the term.
        {" | x", false, made(QStringLiteral("| x"), {}, {}, {}, {}, {})},
        // A prefix followed by a no-break space is searched for literally.
        {"+\u00a0milk | x", false, made(QString::fromUtf8("+\u00a0milk"), text("x"), {}, {}, {}, {})},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FindDirective(QString::fromUtf8(row.content), PrefixMapping::defaults(), 7, row.inlineOff), row.expected)
            << row.content;
}

TEST(FindDirective, AppliesOnlyToItemsAboveAndInItsLocation)
{
    // The rule reaches items strictly above it: 5 is rewritten, while 10 itself and 12 are not.
    const QList<FindDirective> atLine10 = {directive("teh | the", 10)};
    const QString line = QStringLiteral("teh cat");
    EXPECT_EQ(FindDirective::applyReplacements(line, atLine10, ItemType::task, 5, {}, {}), QStringLiteral("the cat"));
    EXPECT_EQ(FindDirective::applyReplacements(line, atLine10, ItemType::task, 10, {}, {}), line);
    EXPECT_EQ(FindDirective::applyReplacements(line, atLine10, ItemType::task, 12, {}, {}), line);

    // Part of the heading is enough and case is ignored, so "shop" fits "Shopping List"; without a
    // heading the item stays unchanged.
    const QList<FindDirective> shop = {directive("teh | the @ shop")};
    EXPECT_EQ(FindDirective::applyReplacements(line, shop, ItemType::task, 1, text("Shopping List"), {}),
              QStringLiteral("the cat"));
    EXPECT_EQ(FindDirective::applyReplacements(line, shop, ItemType::task, 1, {}, {}), line);

    const QList<FindDirective> tasks = {directive("+teh | the")};
    EXPECT_EQ(FindDirective::applyReplacements(line, tasks, ItemType::task, 1, {}, {}), QStringLiteral("the cat"));
    EXPECT_EQ(FindDirective::applyReplacements(line, tasks, ItemType::bullet, 1, {}, {}), line);
    EXPECT_EQ(FindDirective::applyReplacements(line, tasks, std::nullopt, 1, {}, {}), line);

    // Type and name must both hold: a task without a block name fails on the name, and a bullet in
    // "shop" fails on the type.
    const QList<FindDirective> inBlock = {directive("teh | the @ +SHOP")};
    EXPECT_EQ(FindDirective::applyReplacements(line, inBlock, ItemType::task, 1, {}, text("Weekly shopping")),
              QStringLiteral("the cat"));
    EXPECT_EQ(FindDirective::applyReplacements(line, inBlock, ItemType::task, 1, {}, {}), line);
    EXPECT_EQ(FindDirective::applyReplacements(line, inBlock, ItemType::bullet, 1, {}, text("shop")), line);

    EXPECT_EQ(FindDirective::applyReplacements(line, {directive("teh")}, ItemType::task, 1, {}, {}), line);
}

TEST(FindDirective, ReplacesEveryOccurrenceOnceAndInOrder)
{
    const auto apply = [](const char *s, const QList<FindDirective> &ds) {
        return FindDirective::applyReplacements(QString::fromUtf8(s), ds, ItemType::plainText, 0, {}, {}).toStdString();
    };
    EXPECT_EQ(apply("TEH Teh teh", {directive("teh | the")}), "the the the");
    // Inserted text is not searched again by the same directive, otherwise this one would never
    // finish.
    EXPECT_EQ(apply("a", {directive("a | aa")}), "aa");
    // Matches run from the left without overlapping: the first two letters become "b" and the
    // third is left over.
    EXPECT_EQ(apply("aaa", {directive("aa | b")}), "ba");
    // List order decides the result: with "b | c" first, there is no "b" yet when it runs.
    EXPECT_EQ(apply("a", {directive("a | b"), directive("b | c")}), "c");
    EXPECT_EQ(apply("a", {directive("b | c"), directive("a | b")}), "b");
}

TEST(FindDirective, SearchIsUnicodeAwareByWholeCharacters)
{
    // Case is ignored beyond ASCII too, but the replacement goes in as written: both spellings of
    // the first row's word become "Birnen".
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"\u00c4PFEL und \u00e4pfel", "\u00e4pfel | Birnen", "Birnen und Birnen"},
        {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c3 | road", "road"},
        // Precomposed and decomposed spellings match each other.
        {"caf\u00e9 cafe\u0301 cafe", "CAF\u00c9 | X", "X X cafe"},
        // A letter never matches the base of a letter with a combining accent.
        {"cafe\u0301 cafe", "cafe | X", "cafe\u0301 X"},
        // An emoji sequence is one character; its parts are not found alone.
        {"\U0001F469\u200D\U0001F4BB and \U0001F469", "\U0001F469 | W", "\U0001F469\u200D\U0001F4BB and W"},
    };
    for (const auto &[input, content, expected] : rows) {
        EXPECT_EQ(FindDirective::applyReplacements(QString::fromUtf8(input), {directive(content)}, ItemType::plainText, 0,
                                                   {}, {})
                      .toStdString(),
                  expected)
            << content;
    }
}

TEST(FindDirective, ChainedReplacementsStayWithinTheShownLengthBound)
{
    const auto apply = [](const QString &s, const QList<FindDirective> &ds) {
        return FindDirective::applyReplacements(s, ds, ItemType::plainText, 0, {}, {});
    };
    const QString a = QStringLiteral("a");
    // The bound comes from the item's length before any replacement, so it does not rise as the
    // chain grows.
    const qsizetype limit = FindDirective::maximumShownLength(a.size());

    // Each "a | a a" doubles the text; forty of them would make a text of
    // two trillion characters. The doublings stop at the last one that fits.
    QList<FindDirective> doublings;
    for (int i = 0; i < 40; ++i)
        doublings.push_back(directive("a | a a"));
    // Works out the expected text separately: next runs one doubling ahead (1, 3, 7, 15
    // characters) and fitting keeps the last one within the limit.
    QString fitting = a;
    for (QString next = a; next.size() <= limit; next = QString(next).replace(a, QStringLiteral("a a")))
        fitting = next;
    const QString doubled = apply(a, doublings);
    EXPECT_EQ(doubled, fitting);
    EXPECT_LE(doubled.size(), limit);
    // Proves the growth did not stop early: one more doubling turns n characters into 2n + 1,
    // which is over the limit.
    EXPECT_GT(2 * doubled.size() + 1, limit);

    // A directive past the bound is left out; those after it still apply.
    QList<FindDirective> thenShrunk = doublings;
    thenShrunk.push_back(directive("a a | b"));
    EXPECT_EQ(apply(a, thenShrunk), QString(fitting).replace(QStringLiteral("a a"), QStringLiteral("b")));

    // One replacement as long as the bound allows, in a one-letter item.
    const QByteArray longest = "x | " + QByteArray(limit, 'y');
    const QByteArray tooLong = "x | " + QByteArray(limit + 1, 'y');
    EXPECT_EQ(apply(QStringLiteral("x"), {directive(longest.constData())}), QString(limit, QLatin1Char('y')));
    EXPECT_EQ(apply(QStringLiteral("x"), {directive(tooLong.constData())}), QStringLiteral("x"));
    // The overlong directive was skipped, so "x" is still there for the second to find.
    EXPECT_EQ(apply(QStringLiteral("x"), {directive(tooLong.constData()), directive("x | z")}), QStringLiteral("z"));
}

TEST(FindDirective, TheShownLengthBoundGrowsWithTheText)
{
    // Every word of a long item spelt out at sixteen times its length fits.
    const QString item = QStringLiteral("ab ").repeated(2000);
    // These 32 letters replace two. The item has 6000 characters and the result 2000 times 33, or
    // 66000, eleven times as many.
    const QString spelt = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdef");
    const QList<FindDirective> ds = {FindDirective(QStringLiteral("ab | ") + spelt, PrefixMapping::defaults(), 100, false)};
    EXPECT_EQ(FindDirective::applyReplacements(item, ds, ItemType::plainText, 0, {}, {}),
              QString(spelt + QLatin1Char(' ')).repeated(2000));
}
