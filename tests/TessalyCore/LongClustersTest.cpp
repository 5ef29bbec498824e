// Characters longer than any that writing makes are cut into pieces for the
// layout; every character of real writing stays whole.

#include "TessalyCore/LongClusters.h"

#include "MarkCuts.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessaly;

using tessaly::test::MarkCuts;
using tessaly::test::rangesOf;

namespace {

// The edges of the cut ranges: every cut, in order.
QList<qsizetype> cutPositions(const QList<LongClusters::Cut> &ranges, qsizetype size)
{
    QList<qsizetype> positions;
    for (const LongClusters::Cut &range : ranges) {
        positions.push_back(range.position);
        if (range.position + range.length < size)
            positions.push_back(range.position + range.length);
    }
    return positions;
}

QString repeated(std::initializer_list<char32_t> scalars, qsizetype times)
{
    QString unit;
    for (const char32_t c : scalars)
        unit += QString::fromUcs4(&c, 1);
    return unit.repeated(times);
}

} // namespace

TEST(LongClusters, CutsOnlyCharactersLongerThanAnyThatWritingMakes)
{
    const qsizetype piece = LongClusters::piece;
    // Each Hangul vowel letter joins the one before it.
    const QString vowels = repeated({0x1161, 0x1162, 0x1163}, 100);
    QString marked = QStringLiteral("a");
    for (int i = 0; i < 30; ++i)
        marked.append(QChar(char16_t(0x0300 + i)));
    QString stack(QChar(0x0F40));
    for (char16_t subjoined = 0x0F90; stack.size() < 30; ++subjoined) {
        if (subjoined != 0x0F98)
            stack.append(QChar(subjoined));
    }
    const QString heart = QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F");
    const QString kiss = QString::fromUtf8("\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBB\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D"
                                           "\xF0\x9F\x92\x8B\xE2\x80\x8D\xF0\x9F\x91\xA8\xF0\x9F\x8F\xBC");
    const QString flag = QString::fromUtf8("\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3"
                                           "\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF");
    const QString oldHangul = QString::fromUtf8("\xE1\x84\x80\xE1\x84\x80\xE1\x85\xA1\xE1\x85\xA2\xE1\x86\xA8\xE1\x86\xA8");
    const struct {
        const char *name;
        QString text;
        MarkCuts cuts;
    } cases[] = {
        {"empty", QString(), {}},
        {"letters and spaces", QStringLiteral("a ").repeated(500), {}},
        {"letters with thirty marks each", marked.repeated(20), {}},
        {"Tibetan stacks of thirty", stack.repeated(40), {}},
        {"emoji sequences", (kiss + flag + heart + QStringLiteral(" ")).repeated(20), {}},
        {"old Hangul syllables", (oldHangul + QStringLiteral(" ")).repeated(20), {}},
        {"Hangul syllables", QString(QChar(0xD55C)).repeated(500), {}},
        {"vowel letters as long as the longest kept", vowels.left(LongClusters::longest), {}},
        // Past that, a cut every piece from the character's start; the
        // ranges run from every other cut to the next.
        {"vowel letters one longer", vowels.left(LongClusters::longest + 1),
         {{piece, piece}}},
        {"vowel letters after words", QStringLiteral("word ") + vowels.left(4 * piece),
         {{5 + piece, piece}, {5 + 3 * piece, piece}}},
        // A long character between two others is cut inside alone.
        {"between letters", QStringLiteral("ab") + vowels.left(3 * piece) + QStringLiteral("cd"),
         {{2 + piece, piece}}},
        // Never before a mark (the variation selectors after each heart),
        // never between the halves of a pair (64 falls inside a face).
        {"hearts joined", repeated({0x2764, 0xFE0F, 0xFE0F, 0xFE0F, 0x200D}, 20) + QChar(0x2764), {{34, 35}}},
        {"faces joined", repeated({0x1F600, 0x200D}, 42), {{piece, 33}, {98, 28}}},
        // Prepended marks join whatever follows them.
        {"prepended marks", QString(QChar(0x0600)).repeated(2 * piece) + QStringLiteral("a"), {{piece, piece}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<LongClusters::Cut> cuts = LongClusters::cuts(c.text);
        EXPECT_EQ(rangesOf(cuts), c.cuts);
        // Each cut lies inside a character longer than the longest kept,
        // at the start of a scalar that is no mark.
        QList<std::pair<qsizetype, qsizetype>> longCharacters;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.text);
        for (qsizetype start = 0, end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
            if (end - start > LongClusters::longest)
                longCharacters.push_back({start, end});
        }
        for (const qsizetype at : cutPositions(cuts, c.text.size())) {
            EXPECT_TRUE(std::any_of(longCharacters.begin(), longCharacters.end(),
                                    [at](const auto &range) { return range.first < at && at < range.second; }))
                << "cut at " << at;
            EXPECT_FALSE(c.text[at].isLowSurrogate()) << "cut at " << at;
            EXPECT_FALSE(c.text[at].isMark()) << "cut at " << at;
        }
    }
}

// A line of the text limit's size that is one character: cut every piece,
// each cut between vowel letters, so that its layout can break anywhere
// between pieces.
TEST(LongClusters, ALineThatIsOneCharacterIsCutAllAlong)
{
    QString line;
    for (qsizetype i = 0; line.size() < 349524; ++i)
        line.append(QChar(char16_t(0x1161 + i % 21)));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    ASSERT_EQ(finder.toNextBoundary(), line.size()); // one character

    const QList<qsizetype> cuts = cutPositions(LongClusters::cuts(line), line.size());
    ASSERT_FALSE(cuts.isEmpty());
    EXPECT_EQ(cuts.first(), LongClusters::piece);
    for (qsizetype k = 1; k < cuts.size(); ++k)
        ASSERT_EQ(cuts[k] - cuts[k - 1], LongClusters::piece) << "cut " << k;
    EXPECT_LE(line.size() - cuts.last(), LongClusters::piece);
}
