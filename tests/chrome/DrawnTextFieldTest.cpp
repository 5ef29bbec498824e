#include "chrome/DrawnTextField.h"

#include "themes/TextStyles.h"

#include "ColourEmojiFont.h"
#include "PixelSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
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
