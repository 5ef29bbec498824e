#include "editor/widgets/LazyDocumentLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tessaly;

namespace {

// The same text twice, set up as the note editor sets up its document:
// once laid out by Qt's own layout, once by the lazy one. Line 2 is a
// heading in a larger font, given as layout formats.
struct LayoutTwins {
    QTextDocument qt;
    QTextDocument lazy;
    LazyDocumentLayout *layout = nullptr;
    QFont font;

    explicit LayoutTwins(const QString &text, qreal width = 300,
                         const QFont &face = QFontDatabase::systemFont(QFontDatabase::FixedFont))
        : font(face)
    {
        font.setPointSize(12);
        layout = new LazyDocumentLayout(&lazy);
        lazy.setDocumentLayout(layout);
        layout->setFormatsOf([this](const QTextBlock &block) { return formatsOf(block); });
        for (QTextDocument *doc : {&qt, &lazy}) {
            doc->setDefaultFont(font);
            doc->setDocumentMargin(24);
            QTextFrameFormat frame = doc->rootFrame()->frameFormat();
            frame.setTopMargin(80);
            doc->rootFrame()->setFrameFormat(frame);
            QTextOption option = doc->defaultTextOption();
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setTextDirection(Qt::LayoutDirectionAuto);
            doc->setDefaultTextOption(option);
            QTextCursor cursor(doc);
            QTextBlockFormat block;
            block.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
            block.setBottomMargin(6);
            cursor.setBlockFormat(block);
            cursor.insertText(text);
            doc->setPageSize(QSizeF(width, -1));
        }
        applyQtFormats();
    }

    QList<QTextLayout::FormatRange> formatsOf(const QTextBlock &block) const
    {
        if (block.blockNumber() != 2)
            return {};
        QTextCharFormat heading;
        QFont big = font;
        big.setPointSizeF(font.pointSizeF() * 1.5);
        heading.setFont(big);
        return {{0, block.length() - 1, heading}};
    }

    void applyQtFormats()
    {
        for (QTextBlock block = qt.begin(); block.isValid(); block = block.next())
            block.layout()->setFormats(formatsOf(block));
        qt.markContentsDirty(0, qt.characterCount());
    }

    // Every block where Qt's layout puts it, and the same height in all.
    void expectPlacedAlike(const char *when)
    {
        SCOPED_TRACE(when);
        ASSERT_EQ(lazy.blockCount(), qt.blockCount());
        // Qt's layout lays out everything up to the block asked for.
        qt.documentLayout()->blockBoundingRect(qt.lastBlock());
        for (int i = 0; i < qt.blockCount(); ++i) {
            const QRectF expected = qt.documentLayout()->blockBoundingRect(qt.findBlockByNumber(i));
            const QRectF actual = layout->blockBoundingRect(lazy.findBlockByNumber(i));
            EXPECT_NEAR(actual.top(), expected.top(), 0.001) << "block " << i;
            EXPECT_NEAR(actual.height(), expected.height(), 0.001) << "block " << i;
            EXPECT_EQ(actual.left(), expected.left()) << "block " << i;
            EXPECT_EQ(lazy.findBlockByNumber(i).layout()->lineCount(), qt.findBlockByNumber(i).layout()->lineCount())
                << "block " << i;
        }
        EXPECT_NEAR(layout->documentSize().height(), qt.documentLayout()->documentSize().height(), 0.02);
    }

    void edit(const std::function<void(QTextDocument &)> &change)
    {
        change(qt);
        change(lazy);
        applyQtFormats();
    }
};

QString mixedText(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i % 7 == 3)
            text += QStringLiteral("a line long enough to wrap at a narrow width, word after word, %1 ").arg(i).repeated(2);
        else if (i % 11 == 5)
            text += QStringLiteral("שורה מימין לשמאל %1").arg(i);
        else if (i % 13 != 8)
            text += QStringLiteral("+ line %1").arg(i);
        text += QLatin1Char('\n');
    }
    return text;
}

bool holdsLines(const QTextBlock &block)
{
    return block.userState() == LazyDocumentLayout::laidOutState;
}

} // namespace

// Margins, the frame's top margin, proportional line height, bottom
// margins, wrapping, right-to-left lines, empty lines and a heading's font:
// placed as Qt's layout places them, before and after edits that add,
// remove and rewrap lines.
TEST(LazyDocumentLayoutTest, PlacesBlocksAsQtsLayoutDoes)
{
    LayoutTwins twins(mixedText(400));
    twins.expectPlacedAlike("loaded");

    twins.edit([](QTextDocument &doc) {
        QTextCursor cursor(doc.findBlockByNumber(10));
        cursor.insertText(QStringLiteral("new\nlines\nhere "));
    });
    twins.expectPlacedAlike("lines added");

    twins.edit([](QTextDocument &doc) {
        QTextCursor cursor(doc.findBlockByNumber(4));
        cursor.setPosition(doc.findBlockByNumber(20).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    twins.expectPlacedAlike("lines removed");

    twins.edit([](QTextDocument &doc) {
        QTextCursor cursor(doc.findBlockByNumber(6));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" and typed on until it wraps onto a line of its own"));
    });
    twins.expectPlacedAlike("a line typed longer");

    for (QTextDocument *doc : {&twins.qt, &twins.lazy})
        doc->setPageSize(QSizeF(520, -1));
    twins.expectPlacedAlike("wider");
}

// Drawn, only the blocks in the clip are laid out, in layouts the layout
// keeps for drawing and frees again past a few views' worth; a block gets
// its own layout only when asked for (as QTextCursor asks). The others are
// measured between events into layouts that are not kept, until the size
// is Qt's.
TEST(LazyDocumentLayoutTest, LaysOutOnlyWhatIsDrawnAndMeasuresTheRestBetweenEvents)
{
    LayoutTwins twins(mixedText(3000));
    QImage image(300, 200, QImage::Format_ARGB32);
    const auto drawAt = [&](int block) {
        const qreal top = twins.layout->blockTop(block);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(0, -top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, top, 300, 200);
        twins.layout->draw(&painter, context);
    };
    drawAt(1500);
    const int drawn = twins.layout->drawnCount();
    EXPECT_GT(drawn, 3);
    EXPECT_LT(drawn, 20);
    EXPECT_EQ(twins.layout->laidOutCount(), 0);
    EXPECT_FALSE(holdsLines(twins.lazy.findBlockByNumber(1501)));
    twins.layout->blockBoundingRect(twins.lazy.findBlockByNumber(1501));
    EXPECT_TRUE(holdsLines(twins.lazy.findBlockByNumber(1501)));
    EXPECT_EQ(twins.layout->laidOutCount(), 1);
    // The block's own layout takes the place of the one it was drawn in.
    EXPECT_EQ(twins.layout->drawnCount(), drawn - 1);
    EXPECT_FALSE(holdsLines(twins.lazy.findBlockByNumber(10)));
    // Something was drawn: not every pixel is white.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y) {
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(inked);

    // Lines of ASCII in the fixed font that do not wrap need no measuring:
    // their estimate is exact. The wrapped and right-to-left lines (a
    // quarter) and the heading wait for theirs.
    EXPECT_GT(twins.layout->estimatedCount(), 0);
    EXPECT_LT(twins.layout->estimatedCount(), 3000 / 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return twins.layout->estimatedCount() == 0; }, 60000));
    EXPECT_EQ(twins.layout->laidOutCount(), 1);
    EXPECT_EQ(twins.layout->drawnCount(), drawn - 1);

    // Drawn from top to bottom, a view at a time: no more kept than allowed,
    // and the block laid out in its own layout, drawn far above the last
    // views, has given its lines up.
    for (int block = 0; block < 3000; block += 5)
        drawAt(block);
    EXPECT_EQ(twins.layout->drawnCount(), int(LazyDocumentLayout::mostDrawn));
    EXPECT_EQ(twins.layout->laidOutCount(), 0);
    EXPECT_FALSE(holdsLines(twins.lazy.findBlockByNumber(1501)));
    EXPECT_EQ(twins.lazy.findBlockByNumber(1501).layout()->lineCount(), 0);
    EXPECT_NEAR(twins.layout->documentSize().height(), twins.qt.documentLayout()->documentSize().height(), 0.001);
}

// A line of printable ASCII that fits needs no measuring in a font whose
// printable ASCII characters all advance alike, whatever the font says of
// its pitch (Latin Modern Mono, like Noto Sans Mono, does not call itself
// fixed); in a proportional font every line waits to be measured. The
// heading (line 2, in a larger font) always waits. Measured, the size is
// Qt's: a line taken as exact is never measured again.
TEST(LazyDocumentLayoutTest, TakesPlainLinesAsExactInEveryFontOfFixedAdvances)
{
    struct Case {
        const char *family;
        bool fixedAdvances;
    };
    const Case cases[] = {{"DejaVu Sans Mono", true}, {"Latin Modern Mono", true}, {"DejaVu Sans", false}};
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("+ line %1 in ASCII\n").arg(i);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        const QFont face(QString::fromLatin1(c.family));
        ASSERT_EQ(QFontInfo(face).family(), face.family()) << "the install script installs this family";
        LayoutTwins twins(text, 300, face);
        const int lines = twins.lazy.blockCount();
        EXPECT_EQ(twins.layout->estimatedCount(), c.fixedAdvances ? 1 : lines);
        EXPECT_TRUE(QTest::qWaitFor([&] { return twins.layout->estimatedCount() == 0; }, 60000));
        twins.qt.documentLayout()->blockBoundingRect(twins.qt.lastBlock());
        EXPECT_NEAR(twins.layout->documentSize().height(), twins.qt.documentLayout()->documentSize().height(), 0.001);
        EXPECT_EQ(twins.layout->laidOutCount(), 0);
    }
}

// A point on a line hits the character Qt's layout finds there; above
// the text is its start, below it its end. The block a point falls in is
// laid out to answer.
TEST(LazyDocumentLayoutTest, HitsTheCharacterQtsLayoutHits)
{
    LayoutTwins twins(mixedText(60));
    const QAbstractTextDocumentLayout *qt = twins.qt.documentLayout();
    qt->blockBoundingRect(twins.qt.lastBlock());
    int points = 0;
    for (QTextBlock block = twins.qt.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal y = lines->position().y() + line.y() + line.height() / 2;
            for (const qreal x : {0.0, 30.0, 101.5, 250.0, 400.0}) {
                const QPointF point(x, y);
                EXPECT_EQ(twins.layout->hitTest(point, Qt::FuzzyHit), qt->hitTest(point, Qt::FuzzyHit))
                    << "block " << block.blockNumber() << " line " << i << " x " << x;
                ++points;
            }
            // Inside a character, exactly.
            const qreal inside = lines->position().x() + line.naturalTextRect().left() + line.naturalTextWidth() / 3;
            EXPECT_EQ(twins.layout->hitTest({inside, y}, Qt::ExactHit), qt->hitTest({inside, y}, Qt::ExactHit))
                << "block " << block.blockNumber() << " line " << i;
        }
    }
    EXPECT_GT(points, 300);
    const qreal end = qt->documentSize().height() + 10;
    EXPECT_EQ(twins.layout->hitTest({50, -10}, Qt::FuzzyHit), 0);
    EXPECT_EQ(twins.layout->hitTest({50, end}, Qt::FuzzyHit), twins.lazy.characterCount() - 1);
    EXPECT_EQ(twins.layout->hitTest({50, end}, Qt::ExactHit), -1);
}

// A block long enough to take long to lay out is laid out once, in its own
// layout, whether it is measured, drawn or asked for by the caret: neither
// the caret nor a paint right after the load lays it out a second time.
TEST(LazyDocumentLayoutTest, ALongBlockIsLaidOutOnceInItsOwnLayout)
{
    QString words;
    for (int i = 0; i < 2000; ++i)
        words += QStringLiteral("word%1 ").arg(i % 10);
    LayoutTwins twins(QStringLiteral("first\n") + words + QStringLiteral("\nlast"));
    const QTextBlock longBlock = twins.lazy.findBlockByNumber(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return twins.layout->estimatedCount() == 0; }, 60000));
    EXPECT_TRUE(holdsLines(longBlock));
    EXPECT_EQ(twins.layout->laidOutCount(), 1);
    const QTextLayout *own = longBlock.layout();

    QImage image(300, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, 0, 300, 200);
    twins.layout->draw(&painter, context);
    twins.layout->blockBoundingRect(longBlock);
    EXPECT_EQ(longBlock.layout(), own);
    EXPECT_EQ(twins.layout->laidOutCount(), 1);
    // Only the short first line was laid out for drawing.
    EXPECT_EQ(twins.layout->drawnCount(), 1);
    EXPECT_NEAR(twins.layout->documentSize().height(), twins.qt.documentLayout()->documentSize().height(), 0.001);
}

// Characters that take no room never fill a line: a block of them, with a
// break after each, is broken into lines of a bounded number of characters
// all the same, so that drawing or moving through one line does not shape
// the whole block. Lines that fill the width wrap as before.
TEST(LazyDocumentLayoutTest, ABlockOfCharactersThatTakeNoRoomIsCutIntoLinesOfBoundedLength)
{
    const QString pairs = (QString(QChar(0x200B)) + QChar(0x0301)).repeated(3 * LazyDocumentLayout::mostOnALine);
    LayoutTwins twins(QStringLiteral("first\n") + pairs + QStringLiteral("\n") + mixedText(20));
    const QTextBlock block = twins.lazy.findBlockByNumber(1);
    twins.layout->blockBoundingRect(block);
    const QTextLayout *lines = block.layout();
    ASSERT_GE(lines->lineCount(), 3);
    for (int i = 0; i < lines->lineCount(); ++i)
        EXPECT_LE(lines->lineAt(i).textLength(), 2 * LazyDocumentLayout::mostOnALine) << "line " << i;
    // The other lines as Qt's layout lays them out.
    for (int i = 2; i < twins.lazy.blockCount(); ++i) {
        const QTextBlock lazy = twins.lazy.findBlockByNumber(i);
        twins.layout->blockBoundingRect(lazy);
        twins.qt.documentLayout()->blockBoundingRect(twins.qt.lastBlock());
        EXPECT_EQ(lazy.layout()->lineCount(), twins.qt.findBlockByNumber(i).layout()->lineCount()) << "block " << i;
    }
}

// QTextCursor asks for a block's rectangle in the middle of an edit, before
// the layout has heard of the blocks the edit made: the block is laid out
// all the same, and once the edit ends every block is placed as Qt places
// it.
TEST(LazyDocumentLayoutTest, ABlockAskedForInTheMiddleOfAnEditIsLaidOutAndPlacedAfter)
{
    LayoutTwins twins(mixedText(20));
    QString more;
    for (int i = 0; i < 50; ++i)
        more += QStringLiteral("\nadded line %1").arg(i);
    for (QTextDocument *doc : {&twins.qt, &twins.lazy}) {
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
        if (doc == &twins.lazy) {
            const QRectF rect = twins.layout->blockBoundingRect(doc->lastBlock());
            EXPECT_GT(rect.height(), 0);
            EXPECT_GT(doc->lastBlock().layout()->lineCount(), 0);
        }
        cursor.endEditBlock();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return twins.layout->estimatedCount() == 0; }, 60000));
    EXPECT_EQ(twins.lazy.blockCount(), twins.qt.blockCount());
    EXPECT_NEAR(twins.layout->blockBoundingRect(twins.lazy.lastBlock()).top(),
                twins.qt.documentLayout()->blockBoundingRect(twins.qt.lastBlock()).top(), 0.001);
    EXPECT_NEAR(twins.layout->documentSize().height(), twins.qt.documentLayout()->documentSize().height(), 0.001);
}

// A text put into an empty document in one edit comes as a change of the
// whole text that removed nothing, as a new page size does: the lines the
// empty block was laid out in go, and the text is laid out and placed as
// Qt places it, also where the document's options stay as they were.
TEST(LazyDocumentLayoutTest, ATextPutIntoAnEmptyDocumentIsLaidOutAnew)
{
    LayoutTwins twins{QString()};
    twins.expectPlacedAlike("empty");
    ASSERT_TRUE(holdsLines(twins.lazy.firstBlock()));
    twins.edit([](QTextDocument &doc) {
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("a line long enough to wrap at a narrow width, word after word"));
    });
    twins.expectPlacedAlike("a text put in");
}
