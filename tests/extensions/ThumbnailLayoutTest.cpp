#include "extensions/common/NoteFile.h"
#include "extensions/common/ThumbnailLayout.h"
#include "extensions/thumbnailer/ThumbnailPainter.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/SystemColors.h"

#include <gtest/gtest.h>

#include "ColourEmojiFont.h"
#include "PixelSearch.h"

using namespace tessaly;

namespace {

using Font = ThumbnailLayout::Font;

// Round numbers, so that where each line goes can be worked out by hand.
const ThumbnailLayout::LineHeights heights{10, 13, 11};

QList<ThumbnailLayout::Line> layout(const QString &text, qreal height = 256, bool dark = false)
{
    return ThumbnailLayout::lines(NoteFile::items(text), 200, height, dark, heights);
}

QStringList texts(const QList<ThumbnailLayout::Line> &lines)
{
    QStringList result;
    for (const auto &line : lines)
        result << line.text;
    return result;
}

TEST(ThumbnailLayout, FontSizeFollowsTheCardHeight)
{
    const std::pair<qreal, qreal> cases[] = {{1000, 8}, {320, 8}, {300, 7.5}, {280, 7},
                                             {256, 6.4}, {200, 5}, {64, 5}};
    for (const auto &[height, size] : cases)
        EXPECT_DOUBLE_EQ(ThumbnailLayout::fontSize(height), size) << height;
}

TEST(ThumbnailLayout, DelimitersAndCommentsAreNotDrawnEmptyLinesAre)
{
    const QString note = "# Plans\n"
                         "/ a comment\n"
                         "`js\n"
                         "let a = 1\n"
                         "`\n"
                         "\n"
                         "+ buy milk\n";
    const auto lines = layout(note);
    // Block grouping gives a block's content after its closing line; empty
    // lines (the last one too) are plain text items drawn as one space.
    EXPECT_EQ(texts(lines), (QStringList{"Plans", "let a = 1", " ", "buy milk", " "}));

    // An empty file is one empty line: nothing shows on the card.
    EXPECT_EQ(texts(layout("")), QStringList{" "});
    EXPECT_TRUE(layout("/ only\n/ comments\n+\n+").isEmpty());
}

TEST(ThumbnailLayout, LinesStackDownFromTheInsetTopUntilOneWouldPassTheBottom)
{
    // A heading (13 + 1.5), then regular lines of 10 + 1.5 and a code line
    // of 11 + 1.5, from 6 down.
    const auto lines = layout("# H\na\n= 1+1\nb\nc", 256);
    ASSERT_EQ(lines.size(), 5);
    const qreal tops[] = {6, 20.5, 32, 44.5, 56};
    const qreal lineHeights[] = {14.5, 11.5, 12.5, 11.5, 11.5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(lines[i].rect.top(), tops[i]);
        EXPECT_DOUBLE_EQ(lines[i].rect.height(), lineHeights[i]);
        EXPECT_DOUBLE_EQ(lines[i].rect.left(), 6);
        EXPECT_DOUBLE_EQ(lines[i].rect.width(), 188);
    }

    // The bottom edge is the height less 6: on a 41-point card the text area
    // ends at 35, where a third 11.5 line (6 + 34.5 = 40.5) no longer fits,
    // while on a 47-point card (bottom 41) it just does.
    const QString three = "a\nb\nc\nd";
    const std::pair<qreal, qsizetype> cases[] = {{41, 2}, {46.5, 3}, {47, 3}, {57.5, 3}, {58, 4}};
    for (const auto &[height, count] : cases)
        EXPECT_EQ(layout(three, height).size(), count) << height;

    // A line that does not fit ends the list even when a smaller one after
    // it would.
    EXPECT_EQ(texts(layout("a\n# big\nb", 6 + 11.5 + 13 + 6)), (QStringList{"a"}));
}

TEST(ThumbnailLayout, AtMostThirtyLinesOfAtMost120Characters)
{
    QString note;
    for (int i = 1; i <= 40; ++i)
        note += QString::number(i) + "\n";
    const auto lines = layout(note, 4000);
    ASSERT_EQ(lines.size(), ThumbnailLayout::maximumLines);
    EXPECT_EQ(lines.first().text, "1");
    EXPECT_EQ(lines.last().text, "30");

    // Characters are user-perceived: an accented letter made of two scalars
    // and an emoji with a skin tone count one each, and are never split.
    const QString accented = QString::fromUtf8("e\xCC\x81");
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString longLine = accented.repeated(119) + thumbs + "tail";
    const auto cut = layout(longLine);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.first().text, accented.repeated(119) + thumbs);
    EXPECT_EQ(Graphemes::count(cut.first().text), 120);
    EXPECT_EQ(layout(QString(120, 'x')).first().text, QString(120, 'x'));
}

TEST(ThumbnailLayout, ColoursAndFontsByType)
{
    const auto named = [](SystemColors::Name name, bool dark) { return SystemColors::color(name, dark); };
    const auto grey = [](int level) { return RgbaColor{level, level, level, 1.0}; };
    const struct {
        QString line;
        ItemType type;
        Font font;
        RgbaColor light, dark;
    } cases[] = {
        {"# h", ItemType::heading, Font::semibold, grey(0), grey(255)},
        {"+ t", ItemType::task, Font::regular, named(SystemColors::green, false), named(SystemColors::green, true)},
        {"- t", ItemType::completion, Font::regular, named(SystemColors::gray, false), named(SystemColors::gray, true)},
        {"! h", ItemType::highlight, Font::regular, named(SystemColors::orange, false),
         named(SystemColors::orange, true)},
        {"? q", ItemType::question, Font::regular, named(SystemColors::purple, false),
         named(SystemColors::purple, true)},
        {"\" q", ItemType::quotation, Font::regular, named(SystemColors::teal, false), named(SystemColors::teal, true)},
        {"* b", ItemType::bullet, Font::regular, grey(51), grey(204)},
        {"% n", ItemType::numbered, Font::regular, grey(51), grey(204)},
        {"`\nc\n`", ItemType::code, Font::monospaced, named(SystemColors::gray, false), named(SystemColors::gray, true)},
        {"= 1", ItemType::math, Font::monospaced, named(SystemColors::gray, false), named(SystemColors::gray, true)},
        {"@ media/a.png", ItemType::media, Font::regular, named(SystemColors::gray, false),
         named(SystemColors::gray, true)},
        {": 5m", ItemType::timer, Font::regular, named(SystemColors::pink, false), named(SystemColors::pink, true)},
        {"; 5m", ItemType::loopingTimer, Font::regular, named(SystemColors::pink, false),
         named(SystemColors::pink, true)},
        {"$ AAPL", ItemType::stock, Font::regular, grey(38), grey(216)},
        {"~ break", ItemType::hardBreak, Font::regular, grey(38), grey(216)},
        {"plain", ItemType::plainText, Font::regular, grey(38), grey(216)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        for (const bool dark : {false, true}) {
            const auto lines = layout(c.line, 256, dark);
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines[0].type, c.type);
            EXPECT_EQ(lines[0].font, c.font);
            EXPECT_EQ(lines[0].color, dark ? c.dark : c.light) << dark;
        }
    }
    // The card behind them.
    EXPECT_EQ(ThumbnailLayout::background(false), grey(247));
    EXPECT_EQ(ThumbnailLayout::background(true), grey(38));
}

} // namespace

// The thumbnail draws a note's text as the program's views do: a heart and
// a keycap of the title in colour, not a text font's black ones.
TEST(ThumbnailPainter, DrawsEmojiInColour)
{
    const tessaly::test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const QImage plain = ThumbnailPainter::draw(NoteFile::items(QStringLiteral("# Go\nplain")), 256, 256, false);
    EXPECT_EQ(tessaly::test::colouredPixels(plain), 0);
    const QImage emoji = ThumbnailPainter::draw(
        NoteFile::items(QStringLiteral("# Go \u2764\uFE0F 1\uFE0F\u20E3\nplain")), 256, 256, false);
    EXPECT_GT(tessaly::test::colouredPixels(emoji), 10);
}
