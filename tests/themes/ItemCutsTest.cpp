#include "themes/ItemCuts.h"

#include "WholeCharacters.h"

#include <QFontDatabase>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtGui/private/qtextengine_p.h>

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

namespace {

// Where the engine cuts `layout`'s text once ItemCuts has moved its cuts:
// the starts of its items, before anything is shaped.
std::vector<int> cutsOf(QTextLayout &layout)
{
    layout.beginLayout();
    ItemCuts::keepCharactersWhole(layout);
    std::vector<int> starts;
    for (const QScriptItem &item : std::as_const(layout.engine()->layoutData->items))
        starts.push_back(item.position);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(600);
    layout.endLayout();
    return starts;
}

QFont font()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

} // namespace

// Qt's engine cuts a long run of text into pieces after a fixed count of
// units (4,096), whatever character stands there: across a surrogate pair
// or between the scalars of one character. Every cut falls between
// characters, in increasing order, and the pairs are drawn as letters.
TEST(ItemCuts, TheEnginesCountedCutsFallBetweenCharacters)
{
    for (const auto &c : test::linesAcrossTheEnginesCuts()) {
        ASSERT_GT(c.text.size(), 8192) << c.name;
        QTextLayout layout(c.text, font());
        const std::vector<int> cuts = cutsOf(layout);
        ASSERT_GE(cuts.size(), 3u) << c.name;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, c.text);
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            characters.setPosition(cuts[i]);
            EXPECT_TRUE(characters.isAtBoundary()) << c.name << ": cut at " << cuts[i];
            if (i > 0) {
                EXPECT_LT(cuts[i - 1], cuts[i]) << c.name;
            }
        }
        EXPECT_EQ(test::pairShapedInPieces(layout, c.text, {4096, 8192}), -1) << c.name;
    }
}

// The layout's formats cut a character far longer than any writing makes
// on purpose, so that it is shaped in pieces: such a cut stays. A layout
// laid out again keeps its cuts.
TEST(ItemCuts, CutsInsideACharacterOnPurposeStay)
{
    const QString letter = QStringLiteral("a") + QString(100, QChar(0x0301));
    QTextLayout marks(letter, font());
    marks.setFormats({{0, 40, QTextCharFormat()}, {40, int(letter.size()) - 40, QTextCharFormat()}});
    EXPECT_EQ(cutsOf(marks), (std::vector<int>{0, 40}));

    QTextLayout again(test::linesAcrossTheEnginesCuts().front().text, font());
    const std::vector<int> first = cutsOf(again);
    EXPECT_EQ(cutsOf(again), first);
}
