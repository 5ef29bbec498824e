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

TEST(AppendedLinesTest, AnEditorsTextTakesTheStoredTextsLinesAndItsCaretStaysOutOfTheMarkup)
{
    // A window showing the note or none: the same text. The caret at the
    // very end, where the user types, never lands before the markup, and a
    // last line with text stays the caret's own.
    const struct {
        const char *text;
        bool caretFollows;
    } cases[] = {
        {"", true},
        {"+ a", false},
        {"+ a\n", true},
        {"+ a\n\n", true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const AppendedLines::Insertion insertion = AppendedLines::insertion(text, QStringLiteral("+ b"));
        const QString after = insertion.appliedTo(text);
        EXPECT_EQ(after, AppendedLines::joined(text, QStringLiteral("+ b"))) << "text: " << c.text;
        EXPECT_EQ(insertion.position, text.size()) << "text: " << c.text;
        EXPECT_EQ(insertion.caretFollows, c.caretFollows) << "text: " << c.text;
        const qsizetype caret = insertion.caretFollows ? text.size() + insertion.text.size() : text.size();
        const QString typed = QString(after).insert(caret, QStringLiteral("typed"));
        EXPECT_FALSE(typed.contains(QStringLiteral("typed+ b"))) << "text: " << c.text;
        EXPECT_FALSE(typed.contains(QStringLiteral("+ a+ b")) || typed.contains(QStringLiteral("+ atyped+ b")))
            << "text: " << c.text;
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
