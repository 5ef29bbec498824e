#include "vault/AppendedLines.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(AppendedLinesTest, AStoredTextTakesTheMarkupOnALineOfItsOwnWithoutATrailingLineFeed)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"", "+ b"},
        {"a", "a\n+ b"},
        {"a\n", "a\n+ b"},
        {"a\n\n", "a\n\n+ b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AppendedLines::joined(QString::fromUtf8(c.text), QStringLiteral("+ b")), QString::fromUtf8(c.expected))
            << "text: " << c.text;
    }
}

TEST(AppendedLinesTest, AnEditorTakesTheStoredTextsLinesUnlessItsEmptyLastLineIsBeingTyped)
{
    // A window showing the note or none: the same text, unless a caret is
    // on the empty last line, which then stays the caret's. The caret at
    // the very end, where the user types, never lands before the markup,
    // and a line with text stays the caret's own.
    const struct {
        const char *text;
        bool lastLineTyped;
        // Null: the stored road's text.
        const char *expected;
        bool caretFollows;
    } cases[] = {
        {"", false, nullptr, true},
        {"", true, nullptr, true},
        {"+ a", false, nullptr, false},
        {"+ a", true, nullptr, false},
        {"+ a\n", false, nullptr, true},
        {"+ a\n", true, "+ a\n+ b\n", true},
        {"+ a\n\n", false, nullptr, true},
        {"+ a\n\n", true, "+ a\n\n+ b\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "text: " << c.text << ", typed: " << c.lastLineTyped);
        const QString text = QString::fromUtf8(c.text);
        const AppendedLines::Insertion insertion =
            AppendedLines::insertion(text, QStringLiteral("+ b"), c.lastLineTyped);
        const QString after = insertion.appliedTo(text);
        EXPECT_EQ(after, c.expected ? QString::fromUtf8(c.expected) : AppendedLines::joined(text, QStringLiteral("+ b")));
        EXPECT_EQ(insertion.position, text.size());
        EXPECT_EQ(insertion.caretFollows, c.caretFollows);
        const qsizetype caret = insertion.caretFollows ? text.size() + insertion.text.size() : text.size();
        const QString typed = QString(after).insert(caret, QStringLiteral("typed"));
        EXPECT_FALSE(typed.contains(QStringLiteral("typed+ b")));
        EXPECT_FALSE(typed.contains(QStringLiteral("+ a+ b")) || typed.contains(QStringLiteral("+ atyped+ b")));
        // A last line being typed on keeps what is typed there its own.
        if (c.lastLineTyped && text.endsWith(QLatin1Char('\n'))) {
            EXPECT_TRUE(typed.endsWith(QStringLiteral("+ b\ntyped")));
        }
    }
}

TEST(AppendedLinesTest, APrependedMarkupKeepsTheFirstLineALineOfItsOwn)
{
    const struct {
        const char *text;
        // The stored text, and the text being typed, after it.
        const char *joined;
        const char *typed;
    } cases[] = {
        {"", "+ b", "+ b\n"},
        {"+ a", "+ b\n+ a", "+ b\n+ a"},
        {"\n+ a", "+ b\n\n+ a", "+ b\n\n+ a"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(AppendedLines::joinedBefore(text, QStringLiteral("+ b")), QString::fromUtf8(c.joined))
            << "text: " << c.text;
        const AppendedLines::Insertion insertion = AppendedLines::insertionBefore(QStringLiteral("+ b"));
        const QString after = insertion.appliedTo(text);
        EXPECT_EQ(after, QString::fromUtf8(c.typed)) << "text: " << c.text;
        // A caret at the start moves on with it: what is typed there stays
        // on the first line as it was.
        ASSERT_TRUE(insertion.caretFollows);
        const QString typed = QString(after).insert(insertion.position + insertion.text.size(), QStringLiteral("t"));
        EXPECT_EQ(typed.section(QLatin1Char('\n'), 1), QStringLiteral("t") + text) << "text: " << c.text;
    }
}

// A text is known as the insertion's result only when it is that text: the
// same length with a change before, in or after the lines does not pass.
TEST(AppendedLinesTest, KnowsTheTextAnInsertionMadeWithoutMakingIt)
{
    const AppendedLines::Insertion middle{4, QStringLiteral("+ a\n"), false};
    const AppendedLines::Insertion end = AppendedLines::insertion(QStringLiteral("one\ntwo"), QStringLiteral("+ a"));
    const struct {
        const AppendedLines::Insertion *insertion;
        const char *before;
        const char *after;
        bool made;
    } cases[] = {
        {&middle, "one\ntwo\n", "one\n+ a\ntwo\n", true},
        {&middle, "one\ntwo\n", "onE\n+ a\ntwo\n", false},
        {&middle, "one\ntwo\n", "one\n+ b\ntwo\n", false},
        {&middle, "one\ntwo\n", "one\n+ a\ntwo!", false},
        {&middle, "one\ntwo\n", "one\n+ a\ntwo", false},
        {&middle, "one", "one+ a\n", false},
        {&end, "one\ntwo", "one\ntwo\n+ a", true},
        {&end, "one\ntwo", "one\ntwo+ a\n", false},
    };
    for (const auto &c : cases) {
        const QString from = QString::fromUtf8(c.before);
        const QString to = QString::fromUtf8(c.after);
        EXPECT_EQ(c.insertion->madeFrom(from, to), c.made) << c.before << " -> " << c.after;
        if (c.made) {
            EXPECT_EQ(c.insertion->appliedTo(from), to);
        }
    }
}
