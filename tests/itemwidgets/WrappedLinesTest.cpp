#include "items/widgets/WrappedLines.h"

#include "TessalyCore/LongWords.h"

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
