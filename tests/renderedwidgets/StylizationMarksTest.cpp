// The stylizer's marks drawn as text formats.

#include "rendered/widgets/StylizationMarks.h"

#include <QColor>
#include <QFontDatabase>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QTextLayout::FormatRange range(int start, int length, QColor foreground)
{
    QTextLayout::FormatRange format;
    format.start = start;
    format.length = length;
    format.format.setForeground(foreground);
    return format;
}

// Start and length suffice to compare positions: a range from 6 over 9 characters reads "6+9".
QString describe(const QTextLayout::FormatRange &format)
{
    return QStringLiteral("%1+%2").arg(format.start).arg(format.length);
}

// Builds the smallest table the tag reader needs: a header, a feature count and one six-byte
// record per tag. Numbers are big-endian. The explicit lengths are needed because the bytes
// contain nulls, at which a plain C string would end.
QByteArray gsub(const QList<QByteArray> &tags)
{
    QByteArray table("\x00\x01\x00\x00\x00\x0A\x00\x0A\x00\x00", 10);
    table[7] = 10; // the feature list right after the header
    // The count takes two bytes and the upper one is fixed at 0, so this helper suits lists of up
    // to 255 tags.
    table.append(char(0)).append(char(tags.size()));
    for (const QByteArray &tag : tags)
        table.append(tag).append("\x00\x00", 2);
    return table;
}

} // namespace

TEST(StylizationMarks, SwatchesInsertADotAndMoveTheFormatsAfterThem)
{
    // The text has 15 units: the colours stand at 0 to 3 and 9 to 12. The blue range covers
    // everything, the grey one lies within the second colour.
    StyledText text{QStringLiteral("#f00 and #0f0 x"), {range(0, 15, Qt::blue), range(10, 2, Qt::gray)}};
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(15);
    StylizationMarks::applyAnnotations({StylizationAnnotation::colorSwatch({0, 4}, 0xFF0000),
                                        StylizationAnnotation::colorSwatch({9, 4}, 0x00FF00),
                                        StylizationAnnotation::colorSwatch({13, 5}, 0x0000FF)}, // past the end
                                       text, font, false);
    EXPECT_EQ(text.text, QStringLiteral("#f00 \u25CF and #0f0 \u25CF x"));
    // Each dot adds two units, a space and the dot itself. The insertions at 4 and 13 cut blue
    // into 0-4, 4-13 and 13-15, which end up at 0, 6 and 17. Grey moves from 10 to 12, and the
    // second dot from 13 to 15. The swatch past the end leaves no trace.
    QStringList ranges;
    for (const auto &format : text.formats)
        ranges.push_back(describe(format));
    // The blue range, split around both dots; the grey one moved; then the
    // dots, the later one first.
    EXPECT_EQ(ranges, (QStringList{"0+4", "6+9", "17+2", "12+2", "15+2", "4+2"}));
    // Formats 4 and 5 belong to the dots, and the later dot comes first, hence green before red.
    EXPECT_EQ(text.formats[4].format.foreground().color(), QColor(0, 255, 0));
    EXPECT_EQ(text.formats[5].format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(text.formats[5].format.font().family(), font.family());
    EXPECT_EQ(text.formats[5].format.font().pointSizeF(), 15);
}

TEST(StylizationMarks, SmallCapitalsByTheFontsFeatureOrScaledDown)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(15);
    const auto marks = QList<StylizationAnnotation>{StylizationAnnotation::smallCaps({4, 4})};

    // With the font's own feature the marked word is lower-cased, because small capitals replace
    // small letters and real capitals would keep their full height.
    StyledText featured{QStringLiteral("ask NASA"), {}};
    StylizationMarks::applyAnnotations(marks, featured, font, true);
    EXPECT_EQ(featured.text, QStringLiteral("ask nasa"));
    ASSERT_EQ(featured.formats.size(), 1);
    EXPECT_EQ(describe(featured.formats[0]), QStringLiteral("4+4"));
    EXPECT_EQ(featured.formats[0].format.font().capitalization(), QFont::SmallCaps);
    EXPECT_EQ(featured.formats[0].format.font().pointSizeF(), 15);

    // Without the feature the letters stay as they are and the font shrinks to 0.8 of its size, 15
    // to 12 points, with a little extra spacing.
    StyledText scaled{QStringLiteral("ask NASA"), {}};
    StylizationMarks::applyAnnotations(marks, scaled, font, false);
    EXPECT_EQ(scaled.text, QStringLiteral("ask NASA"));
    ASSERT_EQ(scaled.formats.size(), 1);
    const QFont smaller = scaled.formats[0].format.font();
    EXPECT_DOUBLE_EQ(smaller.pointSizeF(), 12);
    EXPECT_EQ(smaller.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(smaller.letterSpacing(), 0.5);
    EXPECT_EQ(smaller.capitalization(), QFont::MixedCase);

    // A font sized in pixels has no point size (Qt reports -1), so the scaling has to work on the
    // pixels: 20 becomes 16.
    QFont pixels = font;
    pixels.setPixelSize(20);
    StyledText inPixels{QStringLiteral("ask NASA"), {}};
    StylizationMarks::applyAnnotations(marks, inPixels, pixels, false);
    EXPECT_EQ(inPixels.formats[0].format.font().pixelSize(), 16);
}

TEST(StylizationMarks, ReadsTheFeatureTagsOfAGsubTable)
{
    // Damaged tables give an empty list, not the part that could still be read. Two features take
    // 10 + 2 + 12 = 24 bytes; with 3 cut off, "liga" is still whole, yet nothing is returned. In
    // the last case the feature list would start at 64 in a table of 18 bytes.
    const struct {
        const char *name;
        QByteArray table;
        QList<QByteArray> expected;
    } cases[] = {
        {"two features", gsub({"liga", "smcp"}), {"liga", "smcp"}},
        {"no features", gsub({}), {}},
        {"empty table", QByteArray(), {}},
        {"header cut short", gsub({"smcp"}).left(8), {}},
        {"feature records cut short", gsub({"liga", "smcp"}).chopped(3), {}},
        {"feature list beyond the table", gsub({"smcp"}).replace(7, 1, "\x40"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StylizationMarks::gsubFeatureTags(c.table), c.expected);
    }

    // A real font's table: tags of four letters; one renamed "smcp" is found.
    QByteArray real = QRawFont::fromFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).fontTable("GSUB");
    // The general system font must have a GSUB table with at least one feature. The assertion
    // below also guards the direct reads of bytes 6 and 7.
    const QList<QByteArray> tags = StylizationMarks::gsubFeatureTags(real);
    ASSERT_FALSE(tags.isEmpty());
    for (const QByteArray &tag : tags)
        EXPECT_EQ(tag.size(), 4);
    // The casts to quint8 keep bytes from 0x80 upwards from turning negative before they are
    // joined.
    const qsizetype list = quint8(real[6]) << 8 | quint8(real[7]);
    // Two bytes past the start of the list comes the first tag, after the count.
    real.replace(list + 2, 4, "smcp");
    EXPECT_TRUE(StylizationMarks::gsubFeatureTags(real).contains("smcp"));
}
