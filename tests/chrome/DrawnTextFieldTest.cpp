#include "chrome/DrawnTextField.h"

#include "themes/TextStyles.h"

#include "ColourEmojiFont.h"
#include "PixelSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextBoundaryFinder>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

const QString title = QStringLiteral("\u1EAAu \u0103n \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 1\uFE0F\u20E3");

// A field as the browser shows one: its text in a title's font, black on
// white, one line tall with the room its marks ask for.
struct WhiteField {
    explicit WhiteField(const QString &text, int size = 17)
    {
        field.setFont(TextStyles::font(size));
        QPalette palette = field.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        field.setPalette(palette);
        field.resize(400, field.sizeHint().height());
        field.show();
        field.setText(text);
        field.ensureCursorVisible();
    }
    QImage shot() { return field.grab().toImage(); }
    DrawnTextField field;
};

} // namespace

// The field draws a title as the views do: its emoji whole and in colour
// (a red heart, a keycap, one flag), and a capital's stacked marks whole
// above the letter, as high as they reach drawn alone, selected or not, at
// two sizes.
TEST(DrawnTextField, DrawsEmojiInColourAndTheMarksWhole)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    for (const int size : {13, 24}) {
        SCOPED_TRACE(size);
        const QFont font = TextStyles::font(size);
        const int marks = test::inkAbove(font, QStringLiteral("\u1EAA")) - test::inkAbove(font, QStringLiteral("A"));
        ASSERT_GT(marks, 2);
        // Emoji a text font has a black outline for.
        WhiteField emoji(QStringLiteral("Go \u2764\uFE0F 1\uFE0F\u20E3"), size);
        EXPECT_GT(test::colouredPixels(emoji.shot()), 20);
        // The caret after an emoji as tall as a line scrolls no mark away.
        WhiteField marked(QStringLiteral("\u1EAAu \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308"), size);
        WhiteField bare(QStringLiteral("Au \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308"), size);
        // Over the first letter alone: the emoji reach higher than an A.
        const int letter = int(marked.field.document()->documentMargin()) + QFontMetrics(font).horizontalAdvance(QLatin1Char('A'));
        const auto top = [letter](const QImage &image) {
            return test::topmostInk(image.copy(0, 0, letter, image.height()), Qt::white);
        };
        const int reach = top(marked.shot());
        EXPECT_LE(reach, top(bare.shot()) - marks + 1);
        // Selected (a rename opens so), where Qt clips the line to its box:
        // the letters differ as high up.
        marked.field.selectAll();
        bare.field.selectAll();
        const QImage selected = marked.shot();
        EXPECT_LE(test::topmostDifference(selected, bare.shot(), 0, letter, 0, selected.height()), reach + 1);
    }
}

// The caret steps over a character whole (a letter with its marks, a
// joined flag, a keycap), a click between two characters puts it there,
// and an emoji's colour ink lies between the caret's places on its two
// sides: the caret, the clicks and the drawing share one layout.
TEST(DrawnTextField, CaretAndClicksLandBetweenWholeCharactersWhereTheyAreDrawn)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    WhiteField white(title);
    DrawnTextField &field = white.field;
    QList<int> bounds;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, title);
    for (qsizetype at = 0; at >= 0; at = characters.toNextBoundary())
        bounds.append(int(at));
    ASSERT_EQ(bounds.last(), title.size());

    // The arrows, from the end to the start.
    field.setFocus();
    field.moveCursor(QTextCursor::End);
    for (qsizetype i = bounds.size() - 2; i >= 0; --i) {
        QTest::keyClick(&field, Qt::Key_Left);
        EXPECT_EQ(field.textCursor().position(), bounds.at(i));
    }
    // A click on each place between two characters.
    QList<int> xs;
    for (const int at : std::as_const(bounds)) {
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(at);
        xs.append(field.cursorRect(cursor).center().x());
    }
    for (qsizetype i = 0; i < bounds.size(); ++i) {
        QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(xs.at(i), field.viewport()->height() / 2));
        EXPECT_EQ(field.textCursor().position(), bounds.at(i)) << i;
    }
    // The flag: its colour between the places before and after it.
    const int flag = int(title.indexOf(QChar(0xD83C)));
    const qsizetype start = bounds.indexOf(flag);
    ASSERT_GE(start, 0);
    field.clearFocus();
    const QImage shot = field.viewport()->grab().toImage();
    int inside = 0;
    int beside = 0;
    for (int x = 0; x < shot.width(); ++x) {
        const int coloured = test::colouredPixels(shot.copy(x, 0, 1, shot.height()));
        (x >= xs.at(start) - 1 && x <= xs.at(start + 1) + 1 ? inside : beside) +=
            coloured > 0 && x > xs.at(start - 1) && x < xs.at(start + 2) ? coloured : 0;
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(beside, 0);
}

// As QLineEdit: the user's changes say textEdited, setText and clear do
// not; Return says returnPressed and types nothing; pasted line breaks are
// spaces; the clear button empties the field as the user's change.
TEST(DrawnTextField, BehavesAsALineEdit)
{
    DrawnTextField field;
    field.setFont(TextStyles::font(24));
    // Its room for marks, set for the font, is nothing to undo.
    EXPECT_FALSE(field.document()->isUndoAvailable());
    field.setClearButtonEnabled(true);
    field.resize(300, field.sizeHint().height());
    field.show();
    field.setFocus();
    QSignalSpy edited(&field, &DrawnTextField::textEdited);
    QSignalSpy returned(&field, &DrawnTextField::returnPressed);
    auto *clear = field.findChild<QToolButton *>(QStringLiteral("clearButton"));
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isHidden());

    field.setText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(field.text(), QStringLiteral("one two"));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_FALSE(clear->isHidden());
    QTest::keyClicks(&field, QStringLiteral("!"));
    EXPECT_EQ(field.text(), QStringLiteral("one two!"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("one two!"));
    field.undo();
    EXPECT_EQ(field.text(), QStringLiteral("one two"));
    field.redo();
    EXPECT_EQ(field.text(), QStringLiteral("one two!"));
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Enter);
    EXPECT_EQ(returned.count(), 2);
    EXPECT_EQ(field.text(), QStringLiteral("one two!"));

    QApplication::clipboard()->setText(QStringLiteral("a\r\nb\u2029c"));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("one two!a b c"));
    EXPECT_EQ(edited.count(), 4); // the key, the undo, the redo, the paste
    // A no-break space stays one.
    field.setText(QStringLiteral("a\u00A0b"));
    EXPECT_EQ(field.text(), QStringLiteral("a\u00A0b"));

    clear->click();
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(edited.last().at(0).toString(), QString());
    EXPECT_TRUE(clear->isHidden());
    field.setText(QStringLiteral("x"));
    const int count = int(edited.count());
    field.clear();
    EXPECT_EQ(edited.count(), count);
}
