#include "browser/SearchQuery.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using SnippetRun = SearchQuery::Run;

TEST(SearchQueryTest, ChoosesItsModeByCharactersAndMatchesTexts)
{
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

TEST(SearchQueryTest, OddQueriesAnswerWithoutError)
{
    const QString long10k(10'000, QLatin1Char('x'));
    for (const QString &text : {long10k, QStringLiteral("\u0301\u0301"), QStringLiteral("/._@-"),
                                QStringLiteral("\u200d"), QString(QChar(0xd83d))}) {
        const SearchQuery query(text);
        EXPECT_FALSE(query.matches(QStringLiteral("plain words"))) << text.left(8).toStdString();
        EXPECT_FALSE(query.snippet(QStringLiteral("plain\nwords")).text);
        QString joined;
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
    EXPECT_EQ(found.matchCount, 3);

    // Every line-break character ends a line; a matching text spread over
    // "\r\n" counts two lines, and an empty line never counts.
    const SearchQuery::Snippet breaks = milk.snippet(QStringLiteral("milk\r\nmilk\u2028milk\u0085x\vmilk"));
    EXPECT_EQ(breaks.matchCount, 4);
    const SearchQuery::Snippet none = milk.snippet(QStringLiteral("tea\n\ncoffee"));
    EXPECT_FALSE(none.text);
    EXPECT_EQ(none.matchCount, 0);
}

TEST(SearchQueryTest, CleaningTakesOneMarkerFollowedByASpace)
{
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
