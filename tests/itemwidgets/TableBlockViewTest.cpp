// Table cards: which cells they show, how find directives reach the cells,
// and how the cells share the card's width.

#include "ItemViewFixture.h"

#include "items/widgets/LinkifiedTextView.h"
#include "items/widgets/TableBlockView.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Adds two builders to the item view fixture: one turns source lines into table items, the other
// makes a find directive. The tests feed these to a TableBlockView and read back its cells, name
// and geometry.
class TableBlockViewTest : public test::ItemViewFixture {
protected:
    // Makes one table item per source line, separators included, and hands item() the line's
    // position in the list as well as its text.
    QList<NoteItem> rows(const QStringList &texts)
    {
        QList<NoteItem> items;
        for (qsizetype i = 0; i < texts.size(); ++i)
            items.append(item(ItemType::table, texts.at(i), i));
        return items;
    }

    // Without a replacement the directive only highlights its term; with one, the cells show the
    // replaced text instead.
    static FindDirective directive(const QString &term, std::optional<QString> replacement)
    {
        FindDirective found;
        found.searchTerm = term;
        found.replacement = std::move(replacement);
        found.lineNumber = 50;
        return found;
    }
};

TEST_F(TableBlockViewTest, TheCardShowsTheHeaderAndTheDataRowsButNotSeparators)
{
    TableBlockView view(*context);
    const QList<NoteItem> items = rows({QStringLiteral("Name | Qty"), QStringLiteral("--- | ---"),
                                        QStringLiteral("Apples | 3"), QStringLiteral("Pears | 12 | extra"),
                                        QStringLiteral("Plums")});
    view.setBlock(items, {QStringLiteral("Name"), QStringLiteral("Qty")}, QStringLiteral("Fruit"));
    // Each row is fitted to the two header columns: "Pears | 12 | extra" loses its third cell and
    // "Plums" gains an empty second one. With the separator dropped, five items give four rows.
    EXPECT_EQ(view.shownCells(), (QList<QStringList>{{QStringLiteral("Name"), QStringLiteral("Qty")},
                                                     {QStringLiteral("Apples"), QStringLiteral("3")},
                                                     {QStringLiteral("Pears"), QStringLiteral("12")},
                                                     {QStringLiteral("Plums"), QString()}}));
    EXPECT_EQ(view.shownName(), QStringLiteral("FRUIT"));
    // The 4 counts the header row along with the three data rows.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name),
              QStringLiteral("Table with 2 columns and 4 rows"));
    // Header cells in the table colour, medium; data cells smaller, in the
    // secondary colour.
    const LinkifiedTextView *header = view.cellViews().at(0).at(0);
    // The separator has no views, so index 1 is the "Apples" row, although that is item 2 in the
    // list.
    const LinkifiedTextView *data = view.cellViews().at(1).at(0);
    EXPECT_EQ(header->source().foregroundColor, context->theme().color(Theme::table));
    EXPECT_EQ(header->source().fontWeight, QStringLiteral("medium"));
    EXPECT_EQ(data->source().foregroundColor, context->theme().color(Theme::secondary));
    EXPECT_DOUBLE_EQ(data->source().fontScale, 0.87);

    // Fewer rows: the views of the rows gone go too.
    view.setBlock(items.mid(0, 1), {QStringLiteral("Name"), QStringLiteral("Qty")}, std::nullopt);
    EXPECT_EQ(view.shownCells().size(), 1);
    // This searches the QObject tree rather than the card's own list, so a view still waiting for
    // deleteLater() would be counted. Only the two header cells may be left when setBlock()
    // returns.
    EXPECT_EQ(view.findChildren<LinkifiedTextView *>().size(), 2);
    EXPECT_TRUE(view.shownName().isEmpty());
    EXPECT_GT(view.heightForWidth(300), 0);
}

TEST_F(TableBlockViewTest, CellsGetReplacementsOnceAndHighlightsAsUsual)
{
    context->setFindDirectives({directive(QStringLiteral("cat"), QStringLiteral("cats")),
                                directive(QStringLiteral("dog"), std::nullopt)});
    TableBlockView view(*context);
    // The replacement contains its own search term, so a second pass over "cats" could give
    // "catss".
    view.setBlock(rows({QStringLiteral("Pet | cat"), QStringLiteral("cat | dog")}),
                  {QStringLiteral("Pet"), QStringLiteral("cat")}, std::nullopt);
    const QList<QList<LinkifiedTextView *>> &cells = view.cellViews();
    // The header is replaced by its text view, once.
    EXPECT_EQ(view.shownCells(), (QList<QStringList>{{QStringLiteral("Pet"), QStringLiteral("cats")},
                                                     {QStringLiteral("cats"), QStringLiteral("dog")}}));
    EXPECT_EQ(cells.at(1).at(1)->highlightedTexts(), QStringList{QStringLiteral("dog")});

    // A replacement that brings a bar splits that row.
    context->setFindDirectives({directive(QStringLiteral("cat"), QStringLiteral("a | b"))});
    // The live view follows the new directives without another setBlock(). Replacing comes before
    // splitting: "cat | dog" turns into "a | b | dog", which is cut to the two header columns, so
    // "dog" falls away.
    EXPECT_EQ(view.shownCells().at(1), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(TableBlockViewTest, EveryRowSharesTheWidthEquallyAndTheTallestCellSetsItsHeight)
{
    TableBlockView view(*context);
    view.setBlock(rows({QStringLiteral("a | b | c"),
                        QStringLiteral("short | a much longer cell text that has to wrap over several lines | x")}),
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, std::nullopt);
    view.resize(301, view.heightForWidth(301));
    // A hidden widget has its resize event held back until it is shown, so the geometry is read
    // only after this.
    view.show();
    const QList<QList<LinkifiedTextView *>> &cells = view.cellViews();
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const QRect header = cells.at(0).at(c)->geometry();
        const QRect data = cells.at(1).at(c)->geometry();
        EXPECT_EQ(header.left(), data.left());
        EXPECT_EQ(header.width(), data.width());
        // The width may not divide evenly by three, so columns may differ by a pixel.
        EXPECT_NEAR(data.width(), cells.at(1).at(0)->width(), 1);
        // The short cells of a row are as tall as its tallest.
        EXPECT_EQ(data.height(), cells.at(1).at(1)->height());
        EXPECT_GT(data.top(), header.bottom());
    }
    // Proves that the long cell did wrap; on a single line, the equal heights checked above would
    // say little.
    EXPECT_GT(cells.at(1).at(1)->height(), 2 * cells.at(0).at(1)->height());
    EXPECT_LE(cells.at(1).at(2)->geometry().right(), view.width());
}

} // namespace
