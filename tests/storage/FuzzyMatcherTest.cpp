// Word-prefix matching as the sync engine and the note search use it.

#include "storage/FuzzyMatcher.h"

#include <gtest/gtest.h>

using namespace tessaly;
using Kind = FuzzyMatcher::MatchResult::Kind;

namespace {

// The literals are decoded as UTF-8, which the accented and emoji tokens below need to arrive as
// the same characters as the text under test.
QStringList toks(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out.push_back(QString::fromUtf8(s));
    return out;
}

// White space and the characters / . @ _ - separate tokens, and a run of them yields no empty
// token, so a--b gives two. A colon does not separate, which is why re: keeps its own.
TEST(FuzzyMatcherTest, Tokenize)
{
    const FuzzyMatcher m;
    const struct {
        const char *text;
        QStringList tokens;
    } cases[] = {
        {"", {}},
        {" /.@_- \t", {}},
        {"a--b", toks({"a", "b"})},
        {"Re: Q3-report/final.plan_notes", toks({"re:", "q3", "report", "final", "plan", "notes"})},
        {"ÄRGER", toks({"ärger"})},
        {"one\ntwo\r\nthree", toks({"one", "two", "three"})},
        {"no\u00a0break\u3000wide", toks({"no", "break", "wide"})},
        {"İstanbul", {QStringLiteral("i\u0307stanbul")}}, // full lower-case mapping
        // A separator with a combining mark is another character, not a separator.
        {"caf\u00e9-x\u0301y", toks({"caf\u00e9", "x\u0301y"})},
        {"e\u0301 -\u0301", toks({"e\u0301", "-\u0301"})},
        {"👍🏽@b", toks({"👍🏽", "b"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m.tokenize(QString::fromUtf8(c.text)), c.tokens) << c.text;
}

// Query tokens must be prefixes of candidate tokens in the same order, with gaps allowed: mi skips
// buy and finds milk, while milk buy finds nothing. Each query token uses up a token, so b b needs
// two words beginning with b. An exact candidate gets no preference over a longer one, hence the
// ambiguous result for buy.
TEST(FuzzyMatcherTest, BestMatch)
{
    const FuzzyMatcher m;
    const QList<QStringList> milkBread = {toks({"buy", "milk"}), toks({"buy", "bread"})};
    // The indices are positions in the candidate list as passed in. An empty candidate never
    // matches but still holds its place, so x is found at 1, not 0.
    const struct {
        const char *query;
        QList<QStringList> candidates;
        Kind kind;
        QList<int> indices;
    } cases[] = {
        {"buy", milkBread, Kind::ambiguous, {0, 1}},
        {"buy m", milkBread, Kind::unique, {0}},
        {"b b", milkBread, Kind::unique, {1}},
        {"mi", milkBread, Kind::unique, {0}},
        {"milk buy", milkBread, Kind::none, {}},
        {"", milkBread, Kind::none, {}},
        {" -./", milkBread, Kind::none, {}},
        {"x", {QStringList(), toks({"x"})}, Kind::unique, {1}},
        {"Buy", {toks({"buy"})}, Kind::unique, {0}},
        {"buy.", {toks({"buy"})}, Kind::unique, {0}},
        {"milky", {toks({"milk"})}, Kind::none, {}},
        {"b b", {toks({"buy"})}, Kind::none, {}},
        {"buy", {toks({"buy"}), toks({"buy", "milk"})}, Kind::ambiguous, {0, 1}},
    };
    for (const auto &c : cases) {
        const auto result = m.bestMatch(QString::fromUtf8(c.query), c.candidates);
        EXPECT_EQ(result.kind, c.kind) << c.query;
        EXPECT_EQ(result.indices, c.indices) << c.query;
    }
}

TEST(FuzzyMatcherTest, MatchesForSearch)
{
    const FuzzyMatcher m;
    // Here the query arrives already split into tokens. Their case is still ignored, as Rep
    // against REPORT shows, and an empty query matches nothing.
    EXPECT_TRUE(m.matches(toks({"n", "t"}), QStringLiteral("New test")));
    EXPECT_FALSE(m.matches(toks({"n", "t"}), QStringLiteral("test new")));
    EXPECT_FALSE(m.matches({}, QStringLiteral("anything")));
    EXPECT_FALSE(m.matches(toks({"a"}), QStringLiteral(" - ")));
    EXPECT_TRUE(m.matches(toks({"Rep"}), QStringLiteral("q3-REPORT")));
}

} // namespace
