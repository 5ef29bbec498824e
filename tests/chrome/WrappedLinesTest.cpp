#include "chrome/WrappedLines.h"

#include "TessalyCore/LongClusters.h"
#include "TessalyCore/LongWords.h"
#include "TessalyCore/StackedMarks.h"
#include "TessalyCore/ZeroWidthMarks.h"
#include "themes/FontCoverage.h"

#include "WholeCharacters.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QScopeGuard>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

using namespace tessaly;

namespace {

struct Laid {
    int height = 0;
    int lines = 0;
    qreal widest = 0;
};

Laid layOut(const QString &text, QTextOption::WrapMode mode)
{
    QTextLayout layout(text);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    Laid laid;
    laid.height = WrappedLines::layOut(layout, 200);
    laid.lines = layout.lineCount();
    for (int i = 0; i < layout.lineCount(); ++i)
        laid.widest = std::max(laid.widest, layout.lineAt(i).naturalTextWidth());
    return laid;
}

} // namespace

// A word too long to wrap at word boundaries in reasonable time is wrapped
// anywhere, within the width; the words before and after it, and shorter
// words, still wrap at their boundaries.
TEST(WrappedLines, WrapsATooLongWordAnywhereAndOtherTextAtWordBoundaries)
{
    const QString prose = QStringLiteral("several notwithstanding words of ordinary length ").repeated(4);
    const QString longWord(LongWords::longest + 1, QLatin1Char('m'));
    const QString text = prose + longWord + QLatin1Char(' ') + prose.trimmed();
    const qsizetype longFrom = prose.size();
    QTextLayout layout(text);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    WrappedLines::layOut(layout, 200);
    EXPECT_GT(layout.lineCount(), 20);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        EXPECT_LE(line.naturalTextWidth(), 200) << "line " << i;
        const qsizetype end = line.textStart() + line.textLength();
        EXPECT_TRUE(end == text.size() || text.at(end - 1) == QLatin1Char(' ')
                    || (end > longFrom && end < longFrom + longWord.size()))
            << qPrintable(text.mid(end - 8, 8)) << "|" << qPrintable(text.mid(end, 8));
    }

    // At word boundaries, "mmm" goes to a line of its own; anywhere, it
    // would follow "words" on the first.
    const QString words = QStringLiteral("words ") + QString(40, QLatin1Char('m'));
    EXPECT_NE(layOut(words, QTextOption::WrapAtWordBoundaryOrAnywhere).lines,
              layOut(words, QTextOption::WrapAnywhere).lines);
}

// A run of marks longer than a letter may carry (a text kept from before the
// limit) is laid out whole, shaped in pieces: the layout's formats gain a
// range at each cut and keep the caller's.
TEST(WrappedLines, ShapesARunOfMarksTooLongForALetterInPieces)
{
    const qsizetype most = StackedMarks::most;
    const QString text = QStringLiteral("a") + QString(2 * most + 10, QChar(0x0301)) + QStringLiteral(" b");
    QTextLayout layout(text);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    layout.setFormats({{int(text.size()) - 1, 1, bold}});
    EXPECT_GT(WrappedLines::layOut(layout, 200), 0);
    EXPECT_EQ(layout.text(), text);
    std::vector<std::pair<int, int>> ranges;
    for (const QTextLayout::FormatRange &range : layout.formats())
        ranges.emplace_back(range.start, range.length);
    const std::vector<std::pair<int, int>> expected{{int(text.size()) - 1, 1}, {int(most) + 1, 1}, {2 * int(most) + 1, 1}};
    EXPECT_EQ(ranges, expected);
    EXPECT_EQ(layout.formats().first().format, bold);

    // A letter with the most marks is laid out as it comes.
    QTextLayout plain(QStringLiteral("a") + QString(most, QChar(0x0301)));
    WrappedLines::layOut(plain, 200);
    EXPECT_TRUE(plain.formats().isEmpty());
}

// Marks on characters that take no room (zero-width spaces here) are shaped
// in pieces: the layout is given the ranges that cut it, and its lines fall
// where they fall when the text is shaped whole.
TEST(WrappedLines, ShapesMarksOnCharactersThatTakeNoRoomInPieces)
{
    const QString pairs = (QString(QChar(0x200B)) + QChar(0x0301) + QStringLiteral("ab ")).repeated(200);
    QTextLayout layout(pairs);
    WrappedLines::layOut(layout, 200);
    std::vector<std::pair<int, int>> ranges;
    for (const QTextLayout::FormatRange &range : layout.formats())
        ranges.emplace_back(range.start, range.length);
    std::vector<std::pair<int, int>> expected;
    for (const ZeroWidthMarks::Cut &cut : ZeroWidthMarks::cuts(pairs))
        expected.emplace_back(int(cut.position), int(cut.length));
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(ranges, expected);

    QTextLayout whole(pairs);
    whole.beginLayout();
    for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine())
        line.setLineWidth(200);
    whole.endLayout();
    ASSERT_EQ(layout.lineCount(), whole.lineCount());
    for (int i = 0; i < whole.lineCount(); ++i)
        EXPECT_EQ(layout.lineAt(i).textStart(), whole.lineAt(i).textStart()) << "line " << i;
}

// A text of one character however long (Hangul vowel letters) is cut into
// pieces its lines may break between, and the characters no installed font
// draws are shaped without a search of every font, except under a format
// that draws in another family (a code span): the layout's formats gain
// those ranges, its lines fit the width unless a line is one piece, and
// every glyph is the one the search draws.
TEST(WrappedLines, ShapesACharacterLongerThanAnyInPiecesAndWhatNoFontDrawsWithoutASearch)
{
    QString vowels;
    for (int i = 0; vowels.size() < 600; ++i)
        vowels.append(QChar(char16_t(0x1161 + i % 21)));
    QString stacks;
    for (int stack = 0; stack < 20; ++stack) {
        stacks.append(QChar(char16_t(0x0F40 + stack)));
        for (char16_t subjoined = 0x0F90; subjoined < 0x0F98; ++subjoined)
            stacks.append(QChar(subjoined));
    }
    const QString text = QStringLiteral("see ") + vowels + QStringLiteral(" and ") + stacks + QStringLiteral(" ") + stacks;
    const int vowelsAt = 4;
    const int firstStacks = vowelsAt + int(vowels.size()) + 5;
    const int secondStacks = firstStacks + int(stacks.size()) + 1;
    QTextCharFormat code;
    code.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    const QList<QTextLayout::FormatRange> given{{secondStacks, int(stacks.size()), code}};
    ASSERT_FALSE(FontCoverage::isDrawn(0x1161, QFont()));
    ASSERT_FALSE(FontCoverage::isDrawn(0x0F40, QFont()));

    QTextLayout layout(text, QFont());
    layout.setFormats(given);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    WrappedLines::layOut(layout, 300);

    std::vector<std::pair<int, int>> cuts, unmerged;
    for (const QTextLayout::FormatRange &range : layout.formats()) {
        if (range.format.isEmpty())
            cuts.emplace_back(range.start, range.length);
        else if (range.format.fontStyleStrategy() == QFont::NoFontMerging)
            unmerged.emplace_back(range.start, range.length);
    }
    std::vector<std::pair<int, int>> expectedCuts;
    for (const LongClusters::Cut &cut : LongClusters::cuts(text))
        expectedCuts.emplace_back(int(cut.position), int(cut.length));
    EXPECT_FALSE(expectedCuts.empty());
    EXPECT_EQ(cuts, expectedCuts);
    // The stacks in the other family keep their search.
    EXPECT_EQ(unmerged, (std::vector<std::pair<int, int>>{{vowelsAt, int(vowels.size())}, {firstStacks, int(stacks.size())}}));
    EXPECT_EQ(layout.formats().first().format, code);

    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        EXPECT_TRUE(line.naturalTextWidth() <= 300 || line.textLength() <= LongClusters::piece)
            << "line " << i << " of " << line.textLength() << " units, " << line.naturalTextWidth() << " wide";
    }

    // On one line, the formats it was given and the ones it gained draw
    // the glyphs that the search draws, from the same fonts, at the same
    // places.
    const auto glyphsOnOneLine = [&text](const QList<QTextLayout::FormatRange> &formats) {
        QTextLayout line(text, QFont());
        line.setFormats(formats);
        line.beginLayout();
        line.createLine();
        line.endLayout();
        std::vector<std::tuple<qreal, quint32, QString>> glyphs;
        for (const QGlyphRun &run : line.glyphRuns()) {
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                glyphs.emplace_back(run.positions()[i].x(), run.glyphIndexes()[i], run.rawFont().familyName());
        }
        std::sort(glyphs.begin(), glyphs.end());
        return glyphs;
    };
    EXPECT_EQ(glyphsOnOneLine(layout.formats()), glyphsOnOneLine(given));
}

// Emoji in a text of any length, in a code span too, are drawn whole from
// the colour emoji font, though the text's font draws outlines of the
// smiley and the heart. The test brings the colour font the desktops have
// (fonts-noto-color-emoji).
TEST(WrappedLines, DrawsEmojiWholeFromTheColourFont)
{
    const int added = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    ASSERT_GE(added, 0) << "fonts-noto-color-emoji is missing";
    const auto removeFont = qScopeGuard([added] { QFontDatabase::removeApplicationFont(added); });
    const QString emoji[] = {QStringLiteral("\U0001F600"), QStringLiteral("\u2764\uFE0F"),
                             QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308")};
    const QString text = QStringLiteral("hi ") + emoji[0] + QStringLiteral(" and ") + emoji[1]
        + QStringLiteral(" in code ") + emoji[2];
    QTextCharFormat code;
    code.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    QTextLayout layout(text, QFont(QStringLiteral("DejaVu Sans")));
    layout.setFormats({{int(text.size() - emoji[2].size() - 5), int(emoji[2].size()) + 5, code}});
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    WrappedLines::layOut(layout, 300);
    int drawnInColour = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            EXPECT_NE(glyph, 0u) << qPrintable(run.rawFont().familyName());
            drawnInColour += int(run.rawFont().familyName() == QStringLiteral("Noto Color Emoji"));
        }
    }
    EXPECT_EQ(drawnInColour, 3);
}

// Qt's engine cuts a long line into pieces shaped one at a time after a
// fixed count of units: the characters across those cuts are shaped whole,
// a surrogate pair as its letter and not as two replacement characters.
TEST(WrappedLines, ShapesACharacterAcrossTheEnginesFixedCutsWhole)
{
    for (const auto &c : test::linesAcrossTheEnginesCuts()) {
        QTextLayout layout(c.text);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        WrappedLines::layOut(layout, 400);
        EXPECT_EQ(test::pairShapedInPieces(layout, c.text, {4096, 8192}), -1) << c.name;
    }
}

// The marks a letter stacks over a wrapped line's box keep apart from the
// descenders of the line above: at 24 px the tilde of "Ẫu" below "gypsy"
// merged into the "g" and read as a hook. They touch the line above no
// more than a plain "A" does there, and lines whose letters reach no such
// ink keep their places.
TEST(WrappedLines, StackedMarksKeepApartFromTheDescendersAbove)
{
    for (const int size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(size);
        const auto laidOut = [&font](const QString &text) {
            auto layout = std::make_unique<QTextLayout>(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            WrappedLines::layOut(*layout, QFontMetricsF(font).horizontalAdvance(QStringLiteral("gypsy ")) + 1);
            return layout;
        };
        // The pixels of the second line's ink that touch the first's,
        // each line drawn alone where the layout put it.
        const auto touching = [size](const QTextLayout &layout) {
            const auto lineAlone = [&](int index) {
                QImage image(size * 8, size * 4, QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setPen(Qt::black);
                layout.lineAt(index).draw(&painter, QPointF(size, size));
                return image;
            };
            const QImage above = lineAlone(0);
            const QImage below = lineAlone(1);
            int count = 0;
            for (int y = 1; y < above.height(); ++y) {
                for (int x = 0; x < above.width(); ++x) {
                    if (below.pixel(x, y) != qRgb(255, 255, 255)
                        && (above.pixel(x, y) != qRgb(255, 255, 255) || above.pixel(x, y - 1) != qRgb(255, 255, 255)))
                        ++count;
                }
            }
            return count;
        };
        const auto bare = laidOut(QStringLiteral("gypsy Au"));
        ASSERT_EQ(bare->lineCount(), 2);
        EXPECT_EQ(bare->lineAt(1).y(), bare->lineAt(0).height());
        const int plain = touching(*bare);

        for (const QString &marked : {QStringLiteral("\u1EAAu"), QStringLiteral("\u1EA4u"), QStringLiteral("A\u0303\u0302u")}) {
            SCOPED_TRACE(marked.toStdString());
            const auto layout = laidOut(QStringLiteral("gypsy ") + marked);
            ASSERT_EQ(layout->lineCount(), 2);
            EXPECT_LE(touching(*layout), plain);
            EXPECT_GE(layout->lineAt(1).y(), layout->lineAt(0).height());
        }
    }
}

// With no font for Devanagari (none among the tests' fonts), its letters
// are drawn as boxes; the spaces, the comma and the digits beside them are
// drawn as what they are, not as more boxes.
TEST(WrappedLines, DrawsASpaceBesideLettersNoFontDrawsAsASpace)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(32);
    ASSERT_FALSE(FontCoverage::isDrawn(0x0928, font)) << "a font draws Devanagari";
    for (const QString &text : {QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E"),
                                QStringLiteral("Hi \u0928\u092E, \u0926\u0941 12 \u0928\u092E \u0926\u0941 world")}) {
        SCOPED_TRACE(text.toStdString());
        QTextLayout layout(text, font);
        WrappedLines::layOut(layout, 2000);
        ASSERT_EQ(layout.lineCount(), 1);
        const QTextLine line = layout.lineAt(0);
        QImage image(int(std::ceil(line.naturalTextWidth())) + 20, int(std::ceil(line.height())) + 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            layout.draw(&painter, QPointF(10, 10));
        }
        int spaces = 0;
        for (qsizetype at = text.indexOf(QLatin1Char(' ')); at >= 0; at = text.indexOf(QLatin1Char(' '), at + 1)) {
            ++spaces;
            const int from = int(std::ceil(10 + line.cursorToX(int(at)))) + 1;
            const int to = int(std::floor(10 + line.cursorToX(int(at) + 1))) - 1;
            ASSERT_LT(from, to) << "the space at " << at;
            // As wide as a space of the font, and blank.
            EXPECT_NEAR(line.cursorToX(int(at) + 1) - line.cursorToX(int(at)),
                        QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')), 0.5)
                << "the space at " << at;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = from; x < to; ++x)
                    inked += int(image.pixel(x, y) != qRgb(255, 255, 255));
            }
            EXPECT_EQ(inked, 0) << "the space at " << at;
        }
        EXPECT_GT(spaces, 0);
    }
}
