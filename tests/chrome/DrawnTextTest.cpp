#include "chrome/DrawnText.h"
#include "chrome/DrawnTextLabel.h"
#include "chrome/LineBands.h"

#include "themes/TextStyles.h"

#include "ColourEmojiFont.h"
#include "PixelSearch.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly;

namespace {

const QStringList marked{QStringLiteral("\u1EA4"), QStringLiteral("\u1EAA"), QStringLiteral("\u1EC4"),
                         QStringLiteral("\u1ED8"), QStringLiteral("\u1EDE")};

// A text drawn on one line into a box one line tall, `room` pixels below
// the image's top, on white.
QImage drawnLine(const QString &text, const QFont &font, int room)
{
    const QFontMetricsF metrics(font);
    const int height = int(std::ceil(metrics.height()));
    QImage image(400, room + height + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    DrawnText::drawLine(&painter, QRectF(10, room, 380, height), text, font, Qt::AlignLeft | Qt::AlignVCenter,
                        QRectF(image.rect()));
    return image;
}

} // namespace

// A capital's two marks (Ấ Ẫ Ễ Ộ Ở) reach over the line's box: drawn into a
// box one line tall they are drawn whole above it, where the caller keeps
// room, not cut at the box's top to read as Â Â Ê. At two sizes.
TEST(DrawnText, StackedMarksAreDrawnWholeAboveABoxOneLineTall)
{
    for (const int size : {12, 24}) {
        SCOPED_TRACE(size);
        const QFont font = TextStyles::font(size);
        const QFontMetricsF metrics(font);
        const int room = LineBands::markRoom(font);
        ASSERT_GT(room, 0);
        const qreal baseline = room + (std::ceil(metrics.height()) - metrics.ascent() - metrics.descent()) / 2
            + metrics.ascent();
        const QImage bare = drawnLine(QStringLiteral("Ap"), font, room);
        int tall = 0;
        for (const QString &letter : marked) {
            SCOPED_TRACE(letter.toStdString());
            const QImage shot = drawnLine(letter + QStringLiteral("p"), font, room);
            const int reach = test::inkAbove(font, letter);
            tall += int(reach > metrics.ascent() + 1);
            const int top = test::topmostDifference(shot, bare, 10, int(10 + metrics.horizontalAdvance(letter)), 0,
                                                    int(baseline));
            EXPECT_LE(top, baseline - reach + 1.5);
        }
        EXPECT_GT(tall, 0);
    }
}

// Emoji are drawn whole from the colour emoji font, one glyph each: a red
// heart, a smiley, one rainbow flag, keycaps; those of text presentation
// keep the text's font.
TEST(DrawnText, EmojiAreLaidOutWholeFromTheColourFont)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const QFont font = TextStyles::font(14);
    const QString text = QFontInfo(font).family();
    const struct {
        QString shown;
        QString family;
    } cases[] = {
        {QStringLiteral("\u2764\uFE0F"), test::ColourEmojiFont::family},
        {QStringLiteral("\u263A\uFE0F"), test::ColourEmojiFont::family},
        {QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308"), test::ColourEmojiFont::family},
        {QStringLiteral("1\uFE0F\u20E3"), test::ColourEmojiFont::family},
        {QStringLiteral("#\uFE0F\u20E3"), test::ColourEmojiFont::family},
        {QStringLiteral("\U0001F1E9\U0001F1EA"), test::ColourEmojiFont::family},
        {QStringLiteral("\u2764"), text},
        {QStringLiteral("\u263A"), text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        QTextLayout layout;
        DrawnText::layOut(layout, QStringLiteral("Plan ") + c.shown + QStringLiteral(" now"), font, 400, false);
        QStringList families;
        for (const QGlyphRun &run : layout.lineAt(0).glyphRuns(5, int(c.shown.size())))
            families += QStringList(run.glyphIndexes().size(), run.rawFont().familyName());
        EXPECT_EQ(families, QStringList{c.family});
    }
}

// A line too long shows an ellipsis in place of its end, or of its middle
// (a file's name keeps its end), and as many whole characters as fit: never
// half an emoji or a letter without its marks, never wider than the room.
TEST(DrawnText, ElidesBetweenWholeCharacters)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const QFont font = TextStyles::font(14);
    const QString texts[] = {
        QStringLiteral("Plan \U0001F3F3\uFE0F\u200D\U0001F308\U0001F468\u200D\U0001F469\u200D\U0001F467 now"),
        QStringLiteral("\u1EAA\u0323u \u1EA4p A\u0308\u0301\u0323 Vi\u1EC7t"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and more"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        QList<qsizetype> ends{0};
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary())
            ends.append(at);
        const qreal whole = DrawnText::width(text, font);
        for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
            SCOPED_TRACE(int(mode));
            EXPECT_EQ(DrawnText::elided(text, font, whole, mode), text);
            int longer = 0;
            qsizetype last = 0;
            for (qreal width = 4; width < whole; width += 3) {
                const QString shown = DrawnText::elided(text, font, width, mode);
                const qsizetype cut = shown.indexOf(DrawnText::ellipsis);
                ASSERT_GE(cut, 0) << width;
                const QString head = shown.left(cut);
                const QString tail = shown.mid(cut + 1);
                EXPECT_TRUE(mode == Qt::ElideMiddle || tail.isEmpty());
                EXPECT_TRUE(text.startsWith(head) && text.endsWith(tail)) << width;
                // Cut between characters, the spaces beside the ellipsis
                // left out.
                EXPECT_TRUE(ends.contains(head.size()) || text.at(head.size()).isSpace()) << width;
                EXPECT_TRUE(ends.contains(text.size() - tail.size()) || text.at(text.size() - tail.size() - 1).isSpace())
                    << width;
                if (shown.size() > 1) {
                    EXPECT_LE(DrawnText::width(shown, font), width) << width;
                }
                longer += int(shown.size() > last);
                last = shown.size();
            }
            EXPECT_GT(longer, 3);
        }
    }
    // A line of a mebibyte shows its first and last characters as a short
    // one does.
    const QString start = QStringLiteral("Plan \u1EAAu \u2764\uFE0F ");
    const QString huge = start + QString(1 << 20, QLatin1Char('x')) + QStringLiteral(" end");
    const QString shortened = start + QString(400, QLatin1Char('x')) + QStringLiteral(" end");
    EXPECT_EQ(DrawnText::elided(huge, font, 150), DrawnText::elided(shortened, font, 150));
    EXPECT_EQ(DrawnText::elided(huge, font, 150, Qt::ElideMiddle), DrawnText::elided(shortened, font, 150, Qt::ElideMiddle));
    EXPECT_TRUE(DrawnText::elided(huge, font, 150, Qt::ElideMiddle).endsWith(QStringLiteral("xx end")));
}

// The label draws its text as the views do: a title's emoji in colour, on
// one line or wrapped, and the marks of its first line whole, as high over
// the letter as they reach drawn alone.
TEST(DrawnTextLabel, DrawsEmojiInColourAndTheMarksWhole)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const QFont font = TextStyles::font(17);
    const int marks = test::inkAbove(font, QStringLiteral("\u1EAA")) - test::inkAbove(font, QStringLiteral("A"));
    ASSERT_GT(marks, 2);
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        const auto shot = [&](const QString &start) {
            DrawnTextLabel label(start + QStringLiteral("u \u2764\uFE0F and a longer sentence that wraps at a small width"));
            label.setFont(font);
            label.setWordWrap(wrap);
            QPalette palette = label.palette();
            palette.setColor(QPalette::Window, Qt::white);
            palette.setColor(QPalette::WindowText, Qt::black);
            label.setPalette(palette);
            label.setAutoFillBackground(true);
            const int width = 160;
            label.resize(width, wrap ? label.heightForWidth(width) : label.sizeHint().height());
            return label.grab().toImage();
        };
        const QImage drawn = shot(QStringLiteral("\u1EAA"));
        EXPECT_GT(test::colouredPixels(drawn), 20);
        EXPECT_LE(test::topmostInk(drawn, Qt::white), test::topmostInk(shot(QStringLiteral("A")), Qt::white) - marks + 1);
    }
}
