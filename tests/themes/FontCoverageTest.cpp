// Characters that no installed font draws: found once each, and the
// stretches of whole characters made of them, shaped without font merging
// to the same glyphs the layout draws after searching every font.

#include "themes/FontCoverage.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace tessaly;

namespace {

using Ranges = std::vector<std::pair<int, int>>;

Ranges rangesOf(const QList<QTextLayout::FormatRange> &formats)
{
    Ranges ranges;
    for (const QTextLayout::FormatRange &range : formats) {
        EXPECT_EQ(range.format.fontStyleStrategy(), QFont::NoFontMerging);
        EXPECT_EQ(range.format.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")});
        EXPECT_EQ(range.format.properties().size(), 2);
        ranges.emplace_back(range.start, range.length);
    }
    return ranges;
}

QString scalars(std::initializer_list<char32_t> list, qsizetype times = 1)
{
    QString text;
    for (const char32_t c : list)
        text += QString::fromUcs4(&c, 1);
    return text.repeated(times);
}

// Tibetan stacks of a letter and eight subjoined letters.
QString stacks(int count)
{
    QString text;
    for (int stack = 0; stack < count; ++stack) {
        text.append(QChar(char16_t(0x0F40 + stack % 20)));
        for (char16_t subjoined = 0x0F90; subjoined < 0x0F98; ++subjoined)
            text.append(QChar(subjoined));
    }
    return text;
}

// Each glyph the layout draws: where, which and from which font.
std::vector<std::tuple<qreal, qreal, quint32, QString>> drawnGlyphs(const QString &text,
                                                                   const QList<QTextLayout::FormatRange> &formats)
{
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(300);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    std::vector<std::tuple<qreal, qreal, quint32, QString>> glyphs;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs.emplace_back(positions[i].x(), positions[i].y(), indexes[i], run.rawFont().familyName());
    }
    std::sort(glyphs.begin(), glyphs.end());
    return glyphs;
}

} // namespace

// The tests see only the fonts the project installs: none of them has
// Tibetan letters, Hangul jamo or private characters of the last plane.
TEST(FontCoverage, StretchesOfWholeCharactersNoFontDrawsAreShapedUnmerged)
{
    const QFont font;
    ASSERT_TRUE(FontCoverage::isDrawn(U'a', font));
    ASSERT_TRUE(FontCoverage::isDrawn(0x0434, font)); // д
    for (const char32_t missing : {0x0F40u, 0x0F90u, 0x1161u, 0x10FFFDu})
        ASSERT_FALSE(FontCoverage::isDrawn(missing, font)) << "a font draws U+" << std::hex << quint32(missing);

    const QString tibetan = stacks(5);
    const int t = int(tibetan.size());
    const QString vowels = scalars({0x1161, 0x1162, 0x1163}, 20);
    const struct {
        const char *name;
        QString text;
        Ranges ranges;
    } cases[] = {
        {"empty", QString(), {}},
        {"letters", QStringLiteral("plain words, caf\u00E9 and \u0434\u0430"), {}},
        {"Tibetan alone", tibetan, {{0, t}}},
        {"Tibetan among words", QStringLiteral("abc ") + tibetan + QStringLiteral(" def"), {{4, t}}},
        {"Hangul vowel letters", vowels, {{0, int(vowels.size())}}},
        // A character with a letter that a font draws stays merged whole.
        {"a mark no font has on a drawn letter", QStringLiteral("a\u0F90") + tibetan, {{2, t}}},
        {"a drawn letter right after", tibetan + QStringLiteral("\u0434"), {{0, t}}},
        {"outside the first plane", QStringLiteral("x") + scalars({0x10FFFD}, 3) + QStringLiteral("y"), {{1, 6}}},
        // Separators and controls are the layout's own.
        {"a line separator between", tibetan + QChar(0x2028) + tibetan, {{0, t}, {t + 1, t}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QTextLayout::FormatRange> unmerged = FontCoverage::unmergedRanges(c.text, font);
        EXPECT_EQ(rangesOf(unmerged), c.ranges);
        // Drawn as the layout draws them after its search of every font.
        EXPECT_EQ(drawnGlyphs(c.text, unmerged), drawnGlyphs(c.text, {}));
    }
}
