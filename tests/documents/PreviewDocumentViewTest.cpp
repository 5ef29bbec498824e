#include "documents/PreviewDocumentView.h"
#include "themes/TextStyles.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QList<ProcessedItem> items(const QString &note)
{
    const QSet<ItemType> none;
    return BlockParser().process(MarkupParser(PrefixMapping::defaults()).parse(note, none, false), none,
                                 false);
}

void makeDark(QWidget &widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    widget.setPalette(palette);
}

const char *const sampleNote = "# Groceries\n+ milk\n- bread\n% one\n% two\n* bullet\n  * nested\n"
                               "! careful\n= 2+2\n: 25m\n@ media/a.png\n` code\n~\nplain";

TEST(PreviewDocumentView, DrawsTheLightPage)
{
    PreviewDocumentView view(QStringLiteral("Plans"), items(QString::fromUtf8(sampleNote)));
    EXPECT_FALSE(view.isDark());
    const QImage image = view.renderImage(500);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 500 * image.devicePixelRatio());
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), TextStyles::pageBackground(false).rgb());
    const auto &rows = view.rows();
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[3].glyph, QStringLiteral("1."));
    EXPECT_EQ(rows[4].glyph, QStringLiteral("2."));
    EXPECT_EQ(rows[5].glyph, QStringLiteral("\u2022"));
    EXPECT_EQ(rows[6].glyph, QStringLiteral("\u25E6"));
    std::vector<int> spacing;
    for (const PreviewRow &row : rows)
        spacing.push_back(row.spacingAbove);
    EXPECT_EQ(spacing, (std::vector<int>{0, 8, 8, 8, 4, 8, 4, 8, 8, 8, 8, 8, 8, 8}));
}

TEST(PreviewDocumentView, FollowsTheDarkPaletteAndRebuildsItsRows)
{
    PreviewDocumentView view(QStringLiteral("Plans"), items(QString::fromUtf8(sampleNote)));
    const QColor lightTitle = view.rows().first().primaryText;
    makeDark(view);
    EXPECT_TRUE(view.isDark());
    EXPECT_EQ(view.rows().first().primaryText, TextStyles::primaryText(true));
    EXPECT_NE(view.rows().first().primaryText, lightTitle);
    const QImage image = view.renderImage(400);
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), TextStyles::pageBackground(true).rgb());
    // Something lighter than the page is drawn: the text of the rows.
    bool sawText = false;
    for (int y = 0; y < image.height() && !sawText; y += 2) {
        for (int x = 0; x < image.width() && !sawText; x += 2)
            sawText = qGray(image.pixel(x, y)) > 150;
    }
    EXPECT_TRUE(sawText);
}

TEST(PreviewDocumentView, EmptyNoteShowsTheTitleCentred)
{
    PreviewDocumentView view(QStringLiteral("Empty"), {});
    EXPECT_TRUE(view.rows().isEmpty());
    view.renderImage(600);
    const auto *title = view.findChild<QLabel *>(QStringLiteral("previewTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(title->width(), 600 - 48); // the full width inside the padding
}

TEST(PreviewDocumentView, RowsAreAsTallAsTheirContent)
{
    PreviewDocumentView one(QStringLiteral("T"), items(QStringLiteral("+ a")));
    PreviewDocumentView many(QStringLiteral("T"), items(QStringLiteral("+ a\n+ b\n+ c\n+ d\n+ e\n+ f")));
    EXPECT_GT(many.renderImage(400).height(), one.renderImage(400).height());
}

} // namespace
