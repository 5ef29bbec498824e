#include "items/widgets/WrappedLines.h"

#include "TessalyCore/LongWords.h"
#include "TessalyCore/StackedMarks.h"
#include "TessalyCore/ZeroWidthMarks.h"

#include <QTextLayout>

#include <gtest/gtest.h>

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
// anywhere, as a layout wrapping anywhere lays it; shorter words still wrap
// at their boundaries.
TEST(WrappedLines, WrapsATooLongWordAnywhereAndOtherTextAtWordBoundaries)
{
    const QString tooLong = QStringLiteral("words before ") + QString(LongWords::longest + 1, QLatin1Char('m'));
    const Laid wrapped = layOut(tooLong, QTextOption::WrapAtWordBoundaryOrAnywhere);
    const Laid anywhere = layOut(tooLong, QTextOption::WrapAnywhere);
    EXPECT_EQ(wrapped.lines, anywhere.lines);
    EXPECT_EQ(wrapped.height, anywhere.height);
    EXPECT_LE(wrapped.widest, 200);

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
