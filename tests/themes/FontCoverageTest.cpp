// Characters that no installed font draws: found once each, and the
// stretches of whole characters made of them, shaped without font merging
// to the same glyphs the layout draws after searching every font.

#include "themes/FontCoverage.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QScopeGuard>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace tessaly;

namespace {

using Ranges = std::vector<std::pair<int, int>>;

Ranges rangesOf(const QList<QTextLayout::FormatRange> &formats, const QString &family = QStringLiteral("DejaVu Sans"))
{
    Ranges ranges;
    for (const QTextLayout::FormatRange &range : formats) {
        EXPECT_EQ(range.format.fontStyleStrategy(), QFont::NoFontMerging);
        EXPECT_EQ(range.format.fontFamilies().toStringList(), QStringList{family});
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
                                                                   const QList<QTextLayout::FormatRange> &formats,
                                                                   const QFont &font = QFont())
{
    QTextLayout layout(text, font);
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

// Emoji drawn from a colour bitmap font: the first of a text in colour, the
// rest shaped unmerged, as boxes of the text's own font. The test brings
// the colour font the desktops have (fonts-noto-color-emoji).
TEST(FontCoverage, EmojiPastTheFirstInColourAreShapedUnmerged)
{
    const int added = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
    ASSERT_GE(added, 0) << "fonts-noto-color-emoji is missing";
    const auto removeFont = qScopeGuard([added] { QFontDatabase::removeApplicationFont(added); });
    // A family no other test lays out: Qt keeps the fallbacks a family had
    // before the colour font came.
    const QFont font(QStringLiteral("DejaVu Serif"));
    ASSERT_TRUE(FontCoverage::isDrawn(0x1F468, font));

    const int most = int(FontCoverage::mostInColour);
    // DejaVu Sans draws the emoticons (U+1F600 on) itself: the people
    // are in colour.
    const QString man = scalars({0x1F468});
    const QString family = scalars({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F466});
    const QString joined = scalars({0x1F468, 0x200D});
    const struct {
        const char *name;
        QString text;
        Ranges ranges;
    } cases[] = {
        {"as many as drawn in colour", man.repeated(most), {}},
        {"more", man.repeated(most + 500), {{2 * most, 1000}}},
        {"words and letters between", man.repeated(most + 1) + QStringLiteral(" \u03B1 ") + man,
         {{2 * most, 2}, {2 * most + 5, 2}}},
        // A sequence is one character: the one the last in colour falls
        // in stays whole, in colour (its four emoji count).
        {"family sequences", man + family.repeated(most / 4 + 10),
         {{2 + int(family.size()) * (most / 4), int(family.size()) * 10}}},
        // A character longer than any writing makes is parted, joiners
        // and all.
        {"emoji joined on and on", joined.repeated(most + 100), {{3 * most, 300}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QTextLayout::FormatRange> unmerged = FontCoverage::unmergedRanges(c.text, font);
        EXPECT_EQ(rangesOf(unmerged, QStringLiteral("DejaVu Serif")), c.ranges);
        // What is left merged is drawn in colour (a glyph for each emoji or
        // sequence, and at most one for each joiner), the rest as boxes of
        // DejaVu Serif.
        int colour = 0;
        int boxes = 0;
        for (const auto &glyph : drawnGlyphs(c.text, unmerged, font)) {
            colour += int(std::get<3>(glyph) == QStringLiteral("Noto Color Emoji"));
            boxes += int(std::get<3>(glyph) == QStringLiteral("DejaVu Serif"));
        }
        EXPECT_GT(colour, 0);
        EXPECT_LE(colour, 2 * most);
        int past = 0;
        for (const auto &[start, length] : c.ranges)
            past += length / 3;
        EXPECT_GE(boxes, past);
    }
}
