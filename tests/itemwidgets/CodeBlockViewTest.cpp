// Code cards: their header, their colours and plain form, and the copy of a
// code item shown on its own.

#include "ItemViewFixture.h"

#include "code/CodeHighlightService.h"
#include "code/CodeStyleSheet.h"
#include "items/widgets/CodeBlockCard.h"
#include "items/widgets/CodeBlockView.h"
#include "items/widgets/CopyableFrame.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tessaly;

namespace {

class CodeBlockViewTest : public test::ItemViewFixture {
protected:
    QList<NoteItem> lines(const QStringList &texts)
    {
        QList<NoteItem> items;
        for (qsizetype i = 0; i < texts.size(); ++i)
            items.append(item(ItemType::code, texts.at(i), i));
        return items;
    }
};

TEST_F(CodeBlockViewTest, TheHeaderShowsForANameOrANonEmptyLanguage)
{
    struct Case {
        std::optional<QString> language;
        std::optional<QString> name;
        bool header;
        const char *shownName;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, ""},
        {QString(), std::nullopt, false, ""},
        {QStringLiteral("python"), std::nullopt, true, ""},
        {std::nullopt, QStringLiteral("Setup steps"), true, "SETUP STEPS"},
        {std::nullopt, QString(), true, ""},
        {QStringLiteral("python"), QStringLiteral("straße"), true, "STRASSE"},
    };
    CodeBlockView view(*context);
    view.resize(400, 200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.value_or(QStringLiteral("-")).toStdString() + " " +
                     c.name.value_or(QStringLiteral("-")).toStdString());
        view.setBlock(lines({QStringLiteral("print(1)")}), c.language, c.name, false);
        EXPECT_EQ(view.card()->hasHeader(), c.header);
        EXPECT_EQ(view.card()->headerName(), QString::fromUtf8(c.shownName));
    }
    // The code sits 12 below the top without a header, right under one with.
    view.setBlock(lines({QStringLiteral("x")}), std::nullopt, std::nullopt, false);
    const int bare = view.card()->heightForWidth(400);
    view.setBlock(lines({QStringLiteral("x")}), QStringLiteral("python"), std::nullopt, false);
    EXPECT_GT(view.card()->heightForWidth(400), bare);
}

TEST_F(CodeBlockViewTest, KnownLanguagesAreColouredAndOthersShownPlain)
{
    CodeBlockView view(*context);
    view.setBlock(lines({QStringLiteral("print(1)"), QStringLiteral("print(2)")}), QStringLiteral("python"),
                  std::nullopt, false);
    const CodeBlockCard &card = *view.card();
    // The items are one text, a line feed between them.
    EXPECT_EQ(card.code(), QStringLiteral("print(1)\nprint(2)"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.card())->text(QAccessible::Name),
              QStringLiteral("Code block: print(1)\nprint(2)"));
    CodeHighlightService::shared().waitForAnswers();
    ASSERT_TRUE(card.isColored());
    const CodeStyleSheet *sheet = CodeStyleSheet::named(context->theme().codeHighlightTheme());
    ASSERT_NE(sheet, nullptr);
    const RgbaColor number = *sheet->style({{QStringLiteral("hljs")}, {QStringLiteral("hljs-number")}}).color;
    EXPECT_EQ(card.colorAt(6), QColor(number.red, number.green, number.blue));

    // The theme's code style follows the theme.
    context->setTheme(Theme::named(QStringLiteral("ember")));
    CodeHighlightService::shared().waitForAnswers();
    const RgbaColor darkNumber =
        *CodeStyleSheet::named(QStringLiteral("monokai"))->style({{QStringLiteral("hljs")}, {QStringLiteral("hljs-number")}}).color;
    EXPECT_EQ(card.colorAt(6), QColor(darkNumber.red, darkNumber.green, darkNumber.blue));

    view.setBlock(lines({QStringLiteral("print(1)")}), QStringLiteral("no-such-language"), std::nullopt, false);
    CodeHighlightService::shared().waitForAnswers();
    EXPECT_FALSE(card.isColored());
    EXPECT_EQ(card.colorAt(0), context->theme().color(Theme::renderedText));
    EXPECT_FALSE(view.card()->grab().isNull());
}

// Colours come from the highlighter's thread: the code shows plain, in the
// text colour, until they land, then coloured in place at the same size.
TEST_F(CodeBlockViewTest, TheCodeShowsPlainUntilItsColoursLand)
{
    CodeBlockView view(*context);
    view.resize(400, 200);
    view.setBlock(lines({QStringLiteral("for i in range(3):"), QStringLiteral("    print(i * 2)")}),
                  QStringLiteral("python"), std::nullopt, false);
    CodeBlockCard &card = *view.card();
    EXPECT_FALSE(card.isColored());
    EXPECT_EQ(card.colorAt(0), context->theme().color(Theme::renderedText));
    const int plainHeight = card.heightForWidth(400);

    CodeHighlightService::shared().waitForAnswers();
    EXPECT_TRUE(card.isColored());
    EXPECT_NE(card.colorAt(0), context->theme().color(Theme::renderedText));
    EXPECT_EQ(card.heightForWidth(400), plainHeight);

    // Shown again, the same block is coloured at once.
    CodeBlockView again(*context);
    again.setBlock(lines({QStringLiteral("for i in range(3):"), QStringLiteral("    print(i * 2)")}),
                   QStringLiteral("python"), std::nullopt, false);
    EXPECT_TRUE(again.card()->isColored());
    EXPECT_EQ(CodeHighlightService::shared().pendingCount(), 0);
}

// A card keeps its layout and its heights at a few widths between changes.
// One card taken through a run of changes (text, header, font size, colours
// landing, ink only or slanted comments) must measure and draw exactly as a
// card made afresh for each state, at more widths than it keeps.
TEST_F(CodeBlockViewTest, AKeptCardMeasuresAndDrawsAsAFreshOne)
{
    struct Step {
        const char *label;
        QStringList code;
        std::optional<QString> language;
        std::optional<QString> name;
        double fontSize;
    };
    const QString longLine = QStringLiteral("values = [value * factor for value in range(100) if value % 3 == 0]");
    const Step steps[] = {
        {"short", {QStringLiteral("x = 1")}, QStringLiteral("python"), std::nullopt, 15},
        {"wrapping", {longLine, QStringLiteral("print(values)")}, QStringLiteral("python"), std::nullopt, 15},
        {"named", {longLine, QStringLiteral("print(values)")}, QStringLiteral("python"), QStringLiteral("Setup"), 15},
        {"larger font", {longLine, QStringLiteral("print(values)")}, QStringLiteral("python"), QStringLiteral("Setup"), 22},
        {"slanted comment", {QStringLiteral("# adds them up, then prints the total of every value"), longLine},
         QStringLiteral("python"), std::nullopt, 22},
        {"plain again", {QStringLiteral("# adds them up, then prints the total of every value"), longLine}, std::nullopt,
         std::nullopt, 15},
    };
    const int widths[] = {120, 400, 120, 260, 90, 400, 333};
    CodeBlockView kept(*context);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        renderSettings->setRenderedFontSize(step.fontSize);
        kept.setBlock(lines(step.code), step.language, step.name, false);
        // Measured and drawn before the colours land.
        for (const int width : widths)
            kept.card()->heightForWidth(width);
        kept.resize(400, kept.card()->heightForWidth(400));
        kept.card()->grab();
        CodeHighlightService::shared().waitForAnswers();
        CodeBlockView fresh(*context);
        fresh.setBlock(lines(step.code), step.language, step.name, false);
        ASSERT_EQ(fresh.card()->isColored(), kept.card()->isColored());
        const QSize size(400, fresh.card()->heightForWidth(400));
        kept.resize(size);
        fresh.resize(size);
        const QImage drawn = kept.card()->grab().toImage();
        EXPECT_EQ(drawn.size(), size);
        EXPECT_EQ(drawn, fresh.card()->grab().toImage());
        for (const int width : widths) {
            SCOPED_TRACE(width);
            EXPECT_EQ(kept.card()->heightForWidth(width), fresh.card()->heightForWidth(width));
        }
    }
}

// Colours that land for a block the card no longer shows, or for a card
// that is gone, are not used.
TEST_F(CodeBlockViewTest, ColoursForABlockChangedOrRemovedMeanwhileAreDropped)
{
    CodeBlockView view(*context);
    view.setBlock(lines({QStringLiteral("while True:"), QStringLiteral("    pass")}), QStringLiteral("python"),
                  std::nullopt, false);
    view.setBlock(lines({QStringLiteral("while True:"), QStringLiteral("    pass")}), QStringLiteral("no-such-language"),
                  std::nullopt, false);
    auto removed = std::make_unique<CodeBlockView>(*context);
    removed->setBlock(lines({QStringLiteral("x = [1, 2, 3]")}), QStringLiteral("python"), std::nullopt, false);
    removed.reset();

    CodeHighlightService::shared().waitForAnswers();
    EXPECT_EQ(view.card()->language(), QStringLiteral("no-such-language"));
    EXPECT_FALSE(view.card()->isColored());
    EXPECT_EQ(view.card()->colorAt(0), context->theme().color(Theme::renderedText));
}

TEST_F(CodeBlockViewTest, ACodeItemOnItsOwnCopiesItselfFenced)
{
    CodeBlockView view(*context);
    view.setBlock(lines({QStringLiteral("ls -la")}), std::nullopt, std::nullopt, true);
    ASSERT_NE(view.frame(), nullptr);
    view.resize(300, 80);
    view.show();
    QTest::mouseClick(view.card(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(pasteboard.text(), QStringLiteral("```\nls -la\n```"));

    // In a block the card copies nothing itself; switching back and forth
    // keeps one card.
    view.setBlock(lines({QStringLiteral("ls -la")}), std::nullopt, std::nullopt, false);
    EXPECT_EQ(view.frame(), nullptr);
    EXPECT_EQ(view.findChildren<CodeBlockCard *>().size(), 1);
    view.setBlock(lines({QStringLiteral("ls")}), std::nullopt, std::nullopt, true);
    EXPECT_EQ(view.findChildren<CodeBlockCard *>().size(), 1);
    EXPECT_EQ(view.card()->code(), QStringLiteral("ls"));
}

TEST_F(CodeBlockViewTest, EveryColourThemeHasItsCodeStyle)
{
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        EXPECT_NE(CodeStyleSheet::named(theme.codeHighlightTheme()), nullptr);
    }
}

} // namespace
