// A note's find directives carried out on the styled text of one item.

#include "items/text/FindHighlighter.h"

#include "items/text/AttributedTextBuilder.h"

#include "StyledTextProbe.h"

#include <gtest/gtest.h>

using namespace tessaly;
using test::formatAt;

namespace {

// Highlights are looked up as a background colour and replacements as a text colour. The two
// values differ, so a mark of the wrong kind fails the comparison.
const QColor highlight(255, 255, 0);
const QColor replacementColor(0, 128, 0);

// Without a replacement the directive highlights its hits; with one it swaps them out. The default
// line of 100 lies below the items used here, so the line rule stays out of play unless a case
// passes its own number.
FindDirective directive(const QString &term, std::optional<QString> replacement, int line = 100)
{
    FindDirective d;
    d.searchTerm = term;
    d.replacement = std::move(replacement);
    d.lineNumber = line;
    return d;
}

AttributedText styled(const QString &text)
{
    AttributedTextRequest request;
    request.text = text;
    return AttributedTextBuilder::build(request);
}

// Turns ranges into the words they cover, so the cases can list strings instead of offsets. The
// ranges count from the start of the text passed in. That must be the text after replacement, as
// offsets into the input would be off once a replacement changes the length.
QStringList texts(const QString &text, const QList<DrawnRange> &ranges)
{
    QStringList out;
    for (const DrawnRange &range : ranges)
        out.push_back(text.sliced(range.start, range.length));
    return out;
}

} // namespace

TEST(FindHighlighter, HighlightsAndReplacesInListOrder)
{
    struct Case {
        const char *name;
        QString text;
        QList<FindDirective> directives;
        QString shown;
        QStringList highlights;
        QStringList replacements;
    };
    // In "aaaa" the term "aa" hits at 0 and then at 2, not at 1, which gives two replacements and
    // "bb". In "one two one" the 2 is put in first, yet the replacements are expected in text
    // order: 1, 2, 1. The precomposed é also finds e followed by a combining accent, a hit one
    // code unit longer, but not the plain e of the last "cafe".
    const Case cases[] = {
        {"highlight every hit, ignoring case", QStringLiteral("Cat cat CAT"), {directive(QStringLiteral("cat"), {})},
         QStringLiteral("Cat cat CAT"), {"Cat", "cat", "CAT"}, {}},
        {"replace without overlap", QStringLiteral("aaaa"), {directive(QStringLiteral("aa"), QStringLiteral("b"))},
         QStringLiteral("bb"), {}, {"b", "b"}},
        {"a replacement holding its term is not replaced again", QStringLiteral("cat and cat"),
         {directive(QStringLiteral("cat"), QStringLiteral("cats")), directive(QStringLiteral("cats"), QStringLiteral("dogs"))},
         QStringLiteral("cats and cats"), {}, {"cats", "cats"}},
        {"nor highlighted", QStringLiteral("run, run"),
         {directive(QStringLiteral("run"), QStringLiteral("running")), directive(QStringLiteral("running"), {})},
         QStringLiteral("running, running"), {}, {"running", "running"}},
        {"later directives search around earlier replacements", QStringLiteral("one two one"),
         {directive(QStringLiteral("two"), QStringLiteral("2")), directive(QStringLiteral("one"), QStringLiteral("1"))},
         QStringLiteral("1 2 1"), {}, {"1", "2", "1"}},
        {"an empty term does nothing", QStringLiteral("abc"), {directive(QString(), QStringLiteral("x"))},
         QStringLiteral("abc"), {}, {}},
        {"only items above the directive", QStringLiteral("abc"), {directive(QStringLiteral("b"), {}, 5)},
         QStringLiteral("abc"), {}, {}},
        {"accents by whole characters", QStringLiteral("caf\u00E9 cafe\u0301 cafe"),
         {directive(QStringLiteral("caf\u00E9"), {})}, QStringLiteral("caf\u00E9 cafe\u0301 cafe"),
         {QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FindHighlighter::Result result = FindHighlighter::apply(
            styled(c.text), c.directives, {std::nullopt, 5, std::nullopt, std::nullopt}, {highlight, replacementColor},
            true);
        EXPECT_EQ(result.text.styled.text, c.shown);
        EXPECT_EQ(texts(result.text.styled.text, result.highlights), c.highlights);
        EXPECT_EQ(texts(result.text.styled.text, result.replacements), c.replacements);
        for (const DrawnRange &range : result.highlights)
            EXPECT_EQ(formatAt(result.text, range.start).background().color(), highlight);
        // A replacement is marked by its text colour alone. The missing background shows that the
        // highlight of a later directive did not reach it, as in the "running" case.
        for (const DrawnRange &range : result.replacements) {
            EXPECT_EQ(formatAt(result.text, range.start).foreground().color(), replacementColor);
            EXPECT_FALSE(formatAt(result.text, range.start).hasProperty(QTextFormat::BackgroundBrush));
        }
    }
}

TEST(FindHighlighter, DirectivesReachOnlyTheItemsTheyName)
{
    // Each of these four directives sets a single condition and leaves the rest open, so a failing
    // row points to one rule.
    FindDirective typed = directive(QStringLiteral("x"), {});
    typed.targetType = ItemType::task;
    FindDirective underHeading = directive(QStringLiteral("x"), {});
    underHeading.locationHeading = QStringLiteral("plan");
    FindDirective inBlock = directive(QStringLiteral("x"), {});
    inBlock.locationBlockName = QStringLiteral("List");
    FindDirective ofType = directive(QStringLiteral("x"), {});
    ofType.locationType = ItemType::bullet;

    struct Case {
        FindDirective directive;
        FindHighlighter::Item item;
        bool applies;
    };
    const Case cases[] = {
        {typed, {ItemType::task, 1, {}, {}}, true},
        {typed, {std::nullopt, 1, {}, {}}, false},
        {typed, {ItemType::bullet, 1, {}, {}}, false},
        {underHeading, {ItemType::task, 1, QStringLiteral("The PLAN for May"), {}}, true},
        {underHeading, {ItemType::task, 1, std::nullopt, {}}, false},
        {inBlock, {ItemType::task, 1, {}, QStringLiteral("shopping list")}, true},
        {inBlock, {ItemType::task, 1, {}, std::nullopt}, false},
        {ofType, {ItemType::bullet, 1, {}, {}}, true},
        {ofType, {ItemType::task, 1, {}, {}}, false},
        {directive(QStringLiteral("x"), {}, 10), {ItemType::task, 9, {}, {}}, true},
        {directive(QStringLiteral("x"), {}, 10), {ItemType::task, 10, {}, {}}, false},
    };
    for (const Case &c : cases) {
        const auto result = FindHighlighter::apply(styled(QStringLiteral("x")), {c.directive}, c.item,
                                                   {highlight, replacementColor}, true);
        // The text is the single letter x, so a directive that applies gives exactly one
        // highlight.
        EXPECT_EQ(result.highlights.size(), c.applies ? 1 : 0);
    }
}

TEST(FindHighlighter, ReplacementsAreFormattedAndLinksKeepTheirCharacters)
{
    const AttributedText text = styled(QStringLiteral("see https://a.com/x/ or ask bob"));
    // The shown link has already lost its scheme and closing slash. The expected strings and
    // offsets below build on this form, so the test stops here if it differs.
    ASSERT_EQ(text.styled.text, QStringLiteral("see a.com/x or ask bob"));
    const QList<FindDirective> directives = {directive(QStringLiteral("see"), QStringLiteral("*read*")),
                                             directive(QStringLiteral("bob"), QStringLiteral("`alice`"))};

    // With false as the last argument the marks in a replacement are read as inline styles and
    // dropped from the text. The literal run further down keeps them.
    const auto formatted = FindHighlighter::apply(text, directives, {}, {highlight, replacementColor}, false);
    EXPECT_EQ(formatted.text.styled.text, QStringLiteral("read a.com/x or ask alice"));
    EXPECT_TRUE(formatAt(formatted.text, 0).font().italic());
    // Offset 20 is the first letter of "alice" in "read a.com/x or ask alice".
    EXPECT_EQ(formatAt(formatted.text, 20).font().family(),
              AttributedTextBuilder::inlineFont(text.baseFont, InlineStyle::code).family());
    ASSERT_EQ(formatted.text.links.size(), 1);
    // "read" is one character longer than "see", so the link has to move from 4 to 5 to go on
    // covering the same characters.
    EXPECT_EQ(formatted.text.styled.text.sliced(formatted.text.links[0].start, formatted.text.links[0].length),
              QStringLiteral("a.com/x"));
    EXPECT_EQ(formatted.text.links[0].url, QUrl(QStringLiteral("https://a.com/x/")));

    const auto literal = FindHighlighter::apply(text, directives, {}, {highlight, replacementColor}, true);
    EXPECT_EQ(literal.text.styled.text, QStringLiteral("*read* a.com/x or ask `alice`"));

    // Replacing part of a link leaves the rest of it a link.
    const auto inside = FindHighlighter::apply(text, {directive(QStringLiteral(".com"), QStringLiteral(" dot "))}, {},
                                               {highlight, replacementColor}, true);
    EXPECT_EQ(inside.text.styled.text, QStringLiteral("see a dot /x or ask bob"));
    const QString address = QStringLiteral("https://a.com/x/");
    // The one link becomes two around " dot ", both with the full address, and the inserted text
    // belongs to neither.
    EXPECT_EQ(test::shownLinks(inside.text),
              (QList<test::ShownLink>{{QStringLiteral("a"), address}, {QStringLiteral("/x"), address}}));
}

TEST(FindHighlighter, FadesInOnlyForChangedDirectivesThatReplace)
{
    const FindDirective highlightOnly = directive(QStringLiteral("a"), {});
    const FindDirective replacing = directive(QStringLiteral("a"), QStringLiteral("b"));
    // The first list is the earlier state and the second the new one. Fading needs a difference
    // between them and a replacing directive in the new list, so taking the last replacement away
    // does not fade.
    EXPECT_TRUE(FindHighlighter::fadesIn({}, {replacing}));
    EXPECT_TRUE(FindHighlighter::fadesIn({highlightOnly}, {highlightOnly, replacing}));
    EXPECT_FALSE(FindHighlighter::fadesIn({replacing}, {replacing}));
    EXPECT_FALSE(FindHighlighter::fadesIn({}, {highlightOnly}));
    EXPECT_FALSE(FindHighlighter::fadesIn({replacing}, {}));
}
