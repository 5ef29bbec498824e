/*
 * Renders previews of short notes and checks the result: page colours, row glyphs and spacing,
 * coloured emoji, and heights as the width changes. Most tests pass note text through
 * test::processedItems into a PreviewDocumentView and call renderImage, which lays the document
 * out at the asked width, so sizes read from its widgets afterwards belong to the last render.
 * Wrapping checks compare rows with each other or with the measurements of WrappedWords instead of
 * fixed pixel heights.
 */
#include "documents/PreviewDocumentView.h"
#include "chrome/LineBands.h"
#include "documents/PreviewTaskView.h"
#include "documents/PreviewText.h"
#include "tests/chrome/WrappedWords.h"
#include "themes/TextStyles.h"

#include "ColourEmojiFont.h"
#include "MarkupItems.h"
#include "PixelSearch.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

void makeDark(QWidget &widget)
{
    // Only the Window role changes, so the view has to tell dark from light by that colour; the
    // other roles keep their values.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    widget.setPalette(palette);
}

// Each of the fourteen lines makes one row, so a row's index in the tests is its line here,
// counted from 0. A line added in the middle shifts those indexes and the expected spacings.
const char *const sampleNote = "# Groceries\n+ milk\n- bread\n% one\n% two\n* bullet\n  * nested\n"
                               "! careful\n= 2+2\n: 25m\n@ media/a.png\n` code\n~\nplain";

TEST(PreviewDocumentView, DrawsTheLightPage)
{
    PreviewDocumentView view(QStringLiteral("Plans"), test::processedItems(QString::fromUtf8(sampleNote)));
    EXPECT_FALSE(view.isDark());
    const QImage image = view.renderImage(500);
    ASSERT_FALSE(image.isNull());
    // The width is asked in logical pixels while QImage counts device pixels: at a ratio of 2 the
    // image is 1000 wide.
    EXPECT_EQ(image.width(), 500 * image.devicePixelRatio());
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), TextStyles::pageBackground(false).rgb());
    const auto &rows = view.rows();
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[3].glyph, QStringLiteral("1."));
    EXPECT_EQ(rows[4].glyph, QStringLiteral("2."));
    EXPECT_EQ(rows[5].glyph, QStringLiteral("\u2022"));
    EXPECT_EQ(rows[6].glyph, QStringLiteral("\u25E6"));
    std::vector<int> spacing;
    for (const PreviewRow &row : rows)
        spacing.push_back(row.spacingAbove);
    // Only indexes 4 and 6, the second numbered row and the nested bullet, follow a row of their
    // own kind and get 4. The completed task at index 2 gets 8 although an open task stands above
    // it.
    EXPECT_EQ(spacing, (std::vector<int>{0, 8, 8, 8, 4, 8, 4, 8, 8, 8, 8, 8, 8, 8}));
}

TEST(PreviewDocumentView, FollowsTheDarkPaletteAndRebuildsItsRows)
{
    PreviewDocumentView view(QStringLiteral("Plans"), test::processedItems(QString::fromUtf8(sampleNote)));
    const QColor lightTitle = view.rows().first().primaryText;
    // No event loop runs before the checks below, so the new colours must be there as soon as
    // rows() is called.
    makeDark(view);
    EXPECT_TRUE(view.isDark());
    EXPECT_EQ(view.rows().first().primaryText, TextStyles::primaryText(true));
    EXPECT_NE(view.rows().first().primaryText, lightTitle);
    const QImage image = view.renderImage(400);
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), TextStyles::pageBackground(true).rgb());
    // Something lighter than the page is drawn: the text of the rows.
    bool sawText = false;
    // The dark page has a grey value of about 38 (0.15 of 255), so 150 is well clear of it. Every
    // second pixel each way is enough to meet a stroke of text, and both loops stop at the first
    // hit.
    for (int y = 0; y < image.height() && !sawText; y += 2) {
        for (int x = 0; x < image.width() && !sawText; x += 2)
            sawText = qGray(image.pixel(x, y)) > 150;
    }
    EXPECT_TRUE(sawText);
}

// The preview shows a note file's title and lines as the program's views
// do: a heart and a keycap in colour, not a text font's black ones.
TEST(PreviewDocumentView, DrawsTheTitleAndLinesEmojiInColour)
{
    // Declared before the view, so it is destroyed after it and outlives the widgets that draw
    // with the font.
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    // U+FE0F asks for the emoji form of the character before it; the keycap is the digit 1, that
    // selector and the enclosing U+20E3.
    const QString emoji = QStringLiteral("Go \u2764\uFE0F 1\uFE0F\u20E3");
    PreviewDocumentView view(emoji, test::processedItems(QStringLiteral("plain ") + emoji));
    // Called for its layout only. The image is dropped because the title and the line are grabbed
    // one by one below, so colour in one cannot hide its lack in the other.
    view.renderImage(500);
    const QList<PreviewText *> texts = view.widget()->findChildren<PreviewText *>();
    ASSERT_EQ(texts.size(), 2);
    for (PreviewText *text : texts)
        EXPECT_GT(test::colouredPixels(text->grab().toImage()), 20) << text->text().toStdString();
}

TEST(PreviewDocumentView, EmptyNoteShowsTheTitleCentred)
{
    // The title is no row: with no items rows() is empty, yet the title label still exists.
    PreviewDocumentView view(QStringLiteral("Empty"), {});
    EXPECT_TRUE(view.rows().isEmpty());
    view.renderImage(600);
    const auto *title = view.findChild<QLabel *>(QStringLiteral("previewTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(title->width(), 600 - 48); // the full width inside the padding
}

TEST(PreviewDocumentView, RowsAreAsTallAsTheirContent)
{
    PreviewDocumentView one(QStringLiteral("T"), test::processedItems(QStringLiteral("+ a")));
    PreviewDocumentView many(QStringLiteral("T"), test::processedItems(QStringLiteral("+ a\n+ b\n+ c\n+ d\n+ e\n+ f")));
    // Both are rendered at the same width and hold single letters, so the number of rows alone
    // makes the difference.
    EXPECT_GT(many.renderImage(400).height(), one.renderImage(400).height());
}

// Heights of the rows in the document's layout, top to bottom, title first.
std::vector<int> rowHeights(const PreviewDocumentView &view)
{
    std::vector<int> heights;
    const QLayout *layout = view.widget()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // An item that holds a spacer or a nested layout has no widget and is skipped. The heights
        // are those of the last layout, so a view must be rendered before it is measured.
        if (const QWidget *row = layout->itemAt(i)->widget())
            heights.push_back(row->height());
    }
    return heights;
}

// One row of every kind that shows text, each longer than twenty characters
// and short enough for one line at the wide width, and the same rows with a
// word of text.
const char *const longRows =
    "# A heading of some length\n+ Buy the long list of groceries for the week\n"
    "- Finished the quarterly report draft\n* A bullet with a sentence long enough\n"
    "% A numbered row past twenty characters\n= 1234.5 km to mi\n= 3 km + 500 m to ft\n"
    "! Remember to water the plants before leaving\n? Is the meeting on Thursday or Friday\n"
    "\" A quotation that goes on for a while\n` let total = items.reduce(add, 0)\n"
    ": 25m tea break after the long session\n@ media/a-picture-with-a-long-name.png\n"
    "A plain paragraph past twenty characters";
// The prefixes stand in the same order as in longRows, so equal indexes in the two views are rows
// of the same kind. A row added to one list needs its partner in the other.
const char *const shortRows = "# a\n+ a\n- a\n* a\n% a\n= 1\n= 2\n! a\n? a\n\" a\n` a\n: 25m\n@ a.png\na";

TEST(PreviewDocumentView, LongRowsThatFitAreOneLineHigh)
{
    const int wide = 900;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PreviewDocumentView longView(QStringLiteral("T"), test::processedItems(QString::fromUtf8(longRows)));
        PreviewDocumentView shortView(QStringLiteral("T"), test::processedItems(QString::fromUtf8(shortRows)));
        if (dark) {
            makeDark(longView);
            makeDark(shortView);
        }
        const QImage longImage = longView.renderImage(wide);
        const QImage shortImage = shortView.renderImage(wide);
        ASSERT_EQ(longView.rows().size(), shortView.rows().size());
        // A long row that wrapped would be taller than its one-word partner at the same index, so
        // the differing entry shows which kind broke.
        EXPECT_EQ(rowHeights(longView), rowHeights(shortView));
        EXPECT_EQ(longImage.height(), shortImage.height());
    }
}

// Taller than the view's own size once wrapped: the image holds the whole
// document at exactly the width asked, with no room lost to a scroll bar.
TEST(PreviewDocumentView, RendersTheWholeDocumentAtTheWidthAsked)
{
    PreviewDocumentView view(QStringLiteral("T"), test::processedItems(QString::fromUtf8(longRows)));
    // One view goes narrow, wide, then in between, so a height kept from an earlier width would
    // show as a mismatch in either direction.
    for (int width : {320, 900, 500}) {
        SCOPED_TRACE(width);
        const QImage image = view.renderImage(width);
        const QWidget *document = view.widget();
        EXPECT_EQ(document->width(), width);
        EXPECT_EQ(document->height(), document->heightForWidth(width));
        EXPECT_EQ(image.height(), document->height());
    }
}

// A long task of words of one width above a one-word task.
class WrappedTaskRow : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with a view that has not been
    // rendered yet.
    PreviewDocumentView view{QStringLiteral("T"),
                             test::processedItems(QStringLiteral("+ ") + WrappedWords::text() + QStringLiteral("\n+ a"))};

    // Index 0 is the long task and 1 the one-word task, which relies on findChildren listing the
    // rows in document order.
    QWidget *taskRow(int index) const { return view.widget()->findChildren<PreviewTaskView *>().at(index); }
    PreviewText *taskText() const { return taskRow(0)->findChild<PreviewText *>(); }
};

TEST_F(WrappedTaskRow, GrowsByWholeLinesAsItsWidthShrinks)
{
    const int wide = 1200;
    const int oneLineImage = view.renderImage(wide).height();
    // This pointer stays in use through the renders below, so a new width must lay out the same
    // widgets again and not replace them.
    PreviewText *text = taskText();
    const QFont font = text->font();
    ASSERT_EQ(WrappedWords::linesAt(font, text->width()), 1);
    const int oneLineRow = taskRow(1)->height();
    EXPECT_EQ(taskRow(0)->height(), oneLineRow);
    // The padding, symbol and spacing beside the text.
    const int inset = wide - text->width();

    const qreal fullWidth = WrappedWords::width(font);
    // A little over a half, a third and a sixth of the text's width.
    for (const auto &[fraction, lines] : {std::pair{0.62, 2}, std::pair{0.42, 3}, std::pair{0.2, 6}}) {
        SCOPED_TRACE(lines);
        // If the full text were 600 pixels wide, 0.62 would give 372 and two lines. At 0.2 the
        // text would need five lines even if they were filled completely; breaking between words
        // makes it six.
        const int textWidth = int(fullWidth * fraction);
        ASSERT_EQ(WrappedWords::linesAt(font, textWidth), lines);
        // Taking the difference cancels any fixed height around the lines, so it can be added to a
        // measured row.
        const int extra = WrappedWords::heightOf(font, lines) - WrappedWords::heightOf(font, 1);
        // The inset turns a text width into a document width: with 1100 pixels of text at 1200,
        // the inset is 100, and a text of 372 is rendered at 472.
        const QImage image = view.renderImage(textWidth + inset);
        EXPECT_EQ(text->width(), textWidth);
        EXPECT_EQ(taskRow(0)->height(), oneLineRow + extra);
        EXPECT_EQ(taskRow(1)->height(), oneLineRow);
        EXPECT_EQ(image.height(), oneLineImage + extra);
    }
}

TEST_F(WrappedTaskRow, TheScrollAreaSizesTheDocumentForItsWidth)
{
    // Narrow enough to wrap the long task and low enough to need scrolling; the checks below
    // confirm both. Here the shown scroll area does the sizing, not renderImage, so the pending
    // events have to be processed first.
    view.resize(260, 60);
    view.show();
    QCoreApplication::processEvents();
    const PreviewText *text = taskText();
    const int lines = WrappedWords::linesAt(text->font(), text->width());
    ASSERT_GT(lines, 1);
    // Its lines, and the room over the first for a capital's stacked marks.
    EXPECT_EQ(text->height(), WrappedWords::heightOf(text->font(), lines) + LineBands::markRoom(text->font()));
    const QWidget *document = view.widget();
    // The viewport's width leaves out a vertical scroll bar that takes up room, so the document
    // must fit beside it with nothing to scroll sideways.
    EXPECT_EQ(document->width(), view.viewport()->width());
    EXPECT_EQ(document->height(), document->heightForWidth(document->width()));
    EXPECT_GT(document->height(), view.viewport()->height());
}

} // namespace
