/*
 * Drives SearchQuery through tables of queries and texts, from matching to the snippet and the
 * emphasised runs a reader would see. A prepared query decides whether a text matches, whether one
 * of its lines does, and whether it narrows an earlier query. Line cleaning and emphasis are
 * static calls that take plain strings. The tests share no state, and several check one method
 * against another, so a change to the matching rules can show up in more than one of them.
 */
#include "browser/SearchQuery.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using SnippetRun = SearchQuery::Run;

TEST(SearchQueryTest, ChoosesItsModeByCharactersAndMatchesTexts)
{
    // Outer whitespace is dropped before characters are counted, so "  gro\t" is a three-character
    // substring query, while the inner space of "g l" is kept and must match. Letter case is
    // ignored but accents are not, and a composed é does not equal e plus U+0301. Punctuation ends
    // a word and cannot begin one: "be" finds the second half of "alpha.beta", yet "." finds
    // nothing.
    const struct {
        const char *query;
        const char *text;
        bool matches;
    } cases[] = {
        // Three characters or more: a substring anywhere, any letter case.
        {"gro", "Grocery list", true},
        {"gro", "Playground", true},
        {"gro", "AGRO", true},
        {"  gro\t", "Playground", true},
        {"g l", "Grocery list", false},
        {"b a", "b a", true},
        {"cafe", "Café", false},
        {"CAFÉ", "café au lait", true},
        // One or two characters: the beginning of a word.
        {"gr", "Grocery list", true},
        {"gr", "Playground", false},
        {"a.", "alpha.beta", true},
        {"be", "alpha.beta", true},
        {".", "a.b", false},
        {"-", "a-b", false},
        {"   ", "   ", false},
        {"", "anything", false},
        // A letter with a combining mark is one character, so "é" (e and
        // U+0301) followed by "t" is word-prefix mode.
        {"e\u0301t", "\u00e9t\u00e9", false},
        {"e\u0301t", "e\u0301te\u0301", true},
        {"👍🏽x", "a👍🏽xy", false},
        {"👍🏽xy", "a👍🏽xyz", true},
    };
    for (const auto &c : cases) {
        const SearchQuery query(QString::fromUtf8(c.query));
        EXPECT_EQ(query.matches(QString::fromUtf8(c.text)), c.matches) << c.query << " / " << c.text;
    }
}

TEST(SearchQueryTest, AWholeTextMatchesExactlyWhenOneOfItsLinesDoes)
{
    // The text is searched in one pass; the answer must be the line by line
    // one: every non-empty line tested with matches() on its own.
    const QStringList texts{
        QStringLiteral("+ buy milk\nmilk shake"),
        QStringLiteral("first line\r\nsecond\u2028third\u2029fourth\u0085fifth"),
        QStringLiteral("wor\nds cut at a break"),
        QStringLiteral("a /path/to.file and_more-words"),
        QStringLiteral("\u0130stanbul and \u0130zmir"),
        QStringLiteral("caf\u00e9 e\u0301clair"),
        QStringLiteral(" \u0301plan after a space with a mark"),
        QStringLiteral("\u0410\u0411\u0412 \u0431\u0443\u043a\u0432\u044b"),
        QStringLiteral("x\tPLan\u00a0pLAN"),
        QStringLiteral("no match here"),
        QString(),
    };
    // "r\nds" occurs in the third text taken as a whole but in none of its lines, so a one-pass
    // search must still reject it. "ds" must be found there, because a line break also starts a
    // word. U+0130 lowercases to two code points, which can shift positions between a text and its
    // lowercased copy.
    const QStringList queries{
        QStringLiteral("pl"),  QStringLiteral("PL"),    QStringLiteral("p"),      QStringLiteral("i"),
        QStringLiteral("\u0130"), QStringLiteral("mi"), QStringLiteral("ds"),     QStringLiteral("wo"),
        QStringLiteral("to"),  QStringLiteral("e"),     QStringLiteral("\u0431"), QStringLiteral("\u0430\u0431"),
        QStringLiteral("milk"), QStringLiteral("r\nds"), QStringLiteral("line\r"), QStringLiteral("plan"),
        QStringLiteral("caf\u00e9"), QStringLiteral("e\u0301c"), QStringLiteral("_mo"), QStringLiteral("a."),
    };
    for (const QString &query : queries) {
        const SearchQuery prepared(query);
        for (const QString &text : texts) {
            bool lineByLine = false;
            for (QStringView line : SearchQuery::lines(text))
                lineByLine = lineByLine || (!line.isEmpty() && prepared.matches(line.toString()));
            EXPECT_EQ(prepared.matchesALine(text), lineByLine) << query.toStdString() << " / " << text.toStdString();
        }
    }
}

TEST(SearchQueryTest, AQueryNarrowsOnlyAQueryWhoseMatchesHoldAllOfItsOwn)
{
    // True promises that whatever matches the next query also matched the previous one. "pl" to
    // "pla" is false because the third character switches from word prefix to substring: "xplan"
    // matches "pla" but not "pl". "Pla" to "plan" is false although matching ignores case, so
    // false does not prove that new matches exist.
    const struct {
        const char *previous;
        const char *next;
        bool narrows;
    } cases[] = {
        {"pla", "plan", true},   {"pla", "xpla", true},  {"lan", "plan", true}, {"Pla", "plan", false},
        {"p", "pl", true},       {"pl", "p", false},     {"pl", "pla", false},  {"pla", "pl", false},
        {"p", "q", false},       {"", "pla", false},     {"pla", "   ", false}, {"p", "p.", true},
    };
    for (const auto &c : cases) {
        const SearchQuery previous(QString::fromUtf8(c.previous));
        const SearchQuery next(QString::fromUtf8(c.next));
        EXPECT_EQ(next.narrows(previous), c.narrows) << c.previous << " -> " << c.next;
    }
}

TEST(SearchQueryTest, OddQueriesAnswerWithoutError)
{
    const QString long10k(10'000, QLatin1Char('x'));
    // The inputs include combining marks with no base letter, bare punctuation, a lone zero-width
    // joiner and half of a surrogate pair.
    for (const QString &text : {long10k, QStringLiteral("\u0301\u0301"), QStringLiteral("/._@-"),
                                QStringLiteral("\u200d"), QString(QChar(0xd83d))}) {
        const SearchQuery query(text);
        EXPECT_FALSE(query.matches(QStringLiteral("plain words"))) << text.left(8).toStdString();
        EXPECT_FALSE(query.snippet(QStringLiteral("plain\nwords")).text);
        QString joined;
        // Whatever the query, the runs joined in order must give back the snippet, with no
        // character lost or repeated.
        for (const SnippetRun &run : SearchQuery::emphasisRuns(QStringLiteral("plain words"), text))
            joined += run.text;
        EXPECT_EQ(joined, QStringLiteral("plain words"));
    }
    EXPECT_TRUE(SearchQuery(long10k).matches(long10k + QLatin1Char('y')));
}

TEST(SearchQueryTest, SnippetIsTheFirstMatchingLineCleanedWithTheCountOfMatchingLines)
{
    const SearchQuery milk(QStringLiteral("milk"));
    const SearchQuery::Snippet found = milk.snippet(QStringLiteral("+ buy milk\nmilk shake\nno\nmilk milk"));
    EXPECT_EQ(found.text, QStringLiteral("buy milk"));
    // The count is of lines, not occurrences: "milk milk" adds one, so the three matching lines
    // give 3.
    EXPECT_EQ(found.matchCount, 3);

    // Every line-break character ends a line; a matching text spread over
    // "\r\n" counts two lines, and an empty line never counts.
    const SearchQuery::Snippet breaks = milk.snippet(QStringLiteral("milk\r\nmilk\u2028milk\u0085x\vmilk"));
    // Five non-empty lines come out of this text, and the "x" between U+0085 and the vertical tab
    // is the one that does not match.
    EXPECT_EQ(breaks.matchCount, 4);
    const SearchQuery::Snippet none = milk.snippet(QStringLiteral("tea\n\ncoffee"));
    EXPECT_FALSE(none.text);
    EXPECT_EQ(none.matchCount, 0);
}

TEST(SearchQueryTest, CleaningTakesOneMarkerFollowedByASpace)
{
    // The line is trimmed first, then a marker goes together with exactly one space. "+    spaced"
    // therefore keeps three of its four spaces, and a lone "+" stays because no space follows it.
    const struct {
        const char *line;
        const char *cleaned;
    } cases[] = {
        {"  - done  ", "done"}, {"+buy", "+buy"},   {"+", "+"},
        {"$AAPL up", "$AAPL up"}, {"+    spaced", "   spaced"}, {"\\ escaped", "escaped"},
        {"\" quoted", "quoted"},  {"## two", "## two"},          {"\t> moved", "moved"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchQuery::cleanedLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.cleaned)) << c.line;
}

TEST(SearchQueryTest, EmphasisRunsFollowTheQueryMode)
{
    // Matches are taken from left to right without overlap, so "aaa" in "aaaa" leaves a plain "a".
    // A short query marks word beginnings: "ab" is emphasised in "about" and "absent" but not at
    // the end of "lab". Runs keep the snippet's own letter case, and a query that finds nothing
    // yields the whole snippet as one plain run.
    const struct {
        const char *snippet;
        const char *query;
        QList<SnippetRun> runs;
    } cases[] = {
        {"ABC xabc", "abc", {{"ABC", true}, {" x", false}, {"abc", true}}},
        {"aaaa", "aaa", {{"aaa", true}, {"a", false}}},
        {"about lab-absent", " ab ", {{"ab", true}, {"out lab-", false}, {"ab", true}, {"sent", false}}},
        {"bar", "b", {{"b", true}, {"ar", false}}},
        {"bar", "ba", {{"ba", true}, {"r", false}}},
        {"Über uns", "üb", {{"Üb", true}, {"er uns", false}}},
        {"no match", "zz", {{"no match", false}}},
        {"plain", "   ", {{"plain", false}}},
        {"plain", "", {{"plain", false}}},
        {"a.b", "-", {{"a.b", false}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SearchQuery::emphasisRuns(QString::fromUtf8(c.snippet), QString::fromUtf8(c.query)), c.runs)
            << c.snippet << " / " << c.query;
    }
}

} // namespace
