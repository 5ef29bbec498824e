// How table lines become rows of cells, and how find directives reach them.

#include "rendered/TableSplit.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Fills in just the type, the content and the line number; other fields keep their defaults. The
// line number matters because dataRows() weighs it against the line of each directive.
NoteItem row(const QString &content, qint64 line)
{
    NoteItem item;
    item.type = ItemType::table;
    item.content = content;
    item.lineNumber = line;
    return item;
}

// The default line of 100 lies below the rows used here, so a directive without its own line
// reaches them all. A replacement of std::nullopt means highlighting, while an empty QString is a
// real replacement that deletes the term.
FindDirective directive(const QString &term, std::optional<QString> replacement, int line = 100)
{
    FindDirective found;
    found.searchTerm = term;
    found.replacement = std::move(replacement);
    found.lineNumber = line;
    return found;
}

// Drops the source item of each row, so that expectations can compare plain lists of text.
QList<QStringList> cellsOf(const QList<TableSplit::Row> &rows)
{
    QList<QStringList> cells;
    for (const TableSplit::Row &r : rows)
        cells.append(r.cells);
    return cells;
}

TEST(TableSplitTest, LinesSplitAtEveryBarAndFitTheColumns)
{
    struct Case {
        QString line;
        qsizetype columns;
        QStringList cells;
    };
    // Short lines are padded with empty cells and long ones are cut: "a" in 3 columns gains two
    // empty cells, and "a | b | c | d" in 2 keeps a and b. Outer bars get no special treatment, so
    // "| --- | --- |" splits into four cells, the first and last empty, and 3 columns drop the
    // last.
    const Case cases[] = {
        {QStringLiteral("a || c"), 3, {QStringLiteral("a"), QString(), QStringLiteral("c")}},
        {QStringLiteral("a"), 3, {QStringLiteral("a"), QString(), QString()}},
        {QStringLiteral("a | b | c | d"), 2, {QStringLiteral("a"), QStringLiteral("b")}},
        {QString(), 2, {QString(), QString()}},
        {QStringLiteral("| --- | --- |"), 3, {QString(), QStringLiteral("---"), QStringLiteral("---")}},
        // Spaces and tabs are trimmed, other white space stays.
        {QStringLiteral("\t x \u00a0|\u2003y\n"), 2, {QStringLiteral("x"), QStringLiteral("y\n")}},
        {QStringLiteral("a | b"), 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(TableSplit::fittedCells(c.line, c.columns), c.cells);
    }
    // Splitting without fitting gives one empty cell even for a null line, whereas fitting to 0
    // columns gives none.
    EXPECT_EQ(TableSplit::cells(QString()), QStringList{QString()});
}

TEST(TableSplitTest, SeparatorLinesAreMadeOfDashesAndColonsInEveryCell)
{
    struct Case {
        const char *line;
        bool separator;
    };
    // Cells are trimmed before they are judged, and an empty cell disqualifies the line. That is
    // why outer bars or a double bar make it an ordinary row, as does a space between the dashes
    // in "- - -".
    const Case cases[] = {
        {"--- | ---", true},   {":---: | --:", true}, {"-", true},         {" --- \t| :- ", true},
        {"| --- | --- |", false}, {"--- |", false},   {"", false},         {"--- | x", false},
        {"- - -", false},      {"===", false},        {"--- || ---", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TableSplit::isSeparatorLine(QString::fromUtf8(c.line)), c.separator);
    }
}

TEST(TableSplitTest, DataRowsSkipTheHeaderAndSeparatorsAndCountForTheLabel)
{
    const QList<NoteItem> items{row(QStringLiteral("Name | Qty"), 0), row(QStringLiteral("--- | ---"), 1),
                                row(QStringLiteral("Apples | 3"), 2), row(QStringLiteral("Pears | 12"), 3)};
    const QList<TableSplit::Row> rows = TableSplit::dataRows(items, 2, {});
    EXPECT_EQ(cellsOf(rows), (QList<QStringList>{{QStringLiteral("Apples"), QStringLiteral("3")},
                                                 {QStringLiteral("Pears"), QStringLiteral("12")}}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).item.lineNumber, 3);
    // Separator lines count as rows in the label, though they are not drawn.
    EXPECT_EQ(TableSplit::accessibleLabel(2, items.size()), QStringLiteral("Table with 2 columns and 3 rows"));
    // With the header alone there are no data rows. The label subtracts the header from the item
    // count (4 items give 3 rows) and stays at 0 for an empty table instead of going to -1.
    EXPECT_TRUE(TableSplit::dataRows(items.mid(0, 1), 2, {}).isEmpty());
    EXPECT_EQ(TableSplit::accessibleLabel(2, 1), QStringLiteral("Table with 2 columns and 0 rows"));
    EXPECT_EQ(TableSplit::accessibleLabel(0, 0), QStringLiteral("Table with 0 columns and 0 rows"));
}

TEST(TableSplitTest, ReplacementsAreMadeOnceOnTheWholeRowBeforeTheSplit)
{
    // The separator stands between two data rows here, so a directive that rewrote it before it
    // was judged would add a visible row.
    const QList<NoteItem> items{row(QStringLiteral("A | B"), 0), row(QStringLiteral("cat | x y"), 1),
                                row(QStringLiteral("--- | ---"), 2), row(QStringLiteral("dog | x"), 3)};
    struct Case {
        QList<FindDirective> directives;
        QList<QStringList> cells;
    };
    const Case cases[] = {
        // A replacement that holds its own term is not applied again.
        {{directive(QStringLiteral("cat"), QStringLiteral("cats"))},
         {{QStringLiteral("cats"), QStringLiteral("x y")}, {QStringLiteral("dog"), QStringLiteral("x")}}},
        // A bar brought in splits that row only; the separator is judged as
        // written.
        {{directive(QStringLiteral("x y"), QStringLiteral("p | q")), directive(QStringLiteral("---"), QStringLiteral("z"))},
         {{QStringLiteral("cat"), QStringLiteral("p")}, {QStringLiteral("dog"), QStringLiteral("x")}}},
        // Directives only reach the lines above them.
        {{directive(QStringLiteral("dog"), QStringLiteral("fox"), 2), directive(QStringLiteral("cat"), QStringLiteral("owl"), 2)},
         {{QStringLiteral("owl"), QStringLiteral("x y")}, {QStringLiteral("dog"), QStringLiteral("x")}}},
        // Highlighting alone changes no text.
        {{directive(QStringLiteral("cat"), std::nullopt)},
         {{QStringLiteral("cat"), QStringLiteral("x y")}, {QStringLiteral("dog"), QStringLiteral("x")}}},
    };
    for (const Case &c : cases) {
        // The first search term names the case in a failure, so a case needs at least one
        // directive.
        SCOPED_TRACE(c.directives.first().searchTerm.toStdString());
        EXPECT_EQ(cellsOf(TableSplit::dataRows(items, 2, c.directives)), c.cells);
    }

    const QList<FindDirective> mixed{directive(QStringLiteral("a"), QStringLiteral("b")),
                                     directive(QStringLiteral("c"), std::nullopt),
                                     directive(QStringLiteral("d"), QString())};
    // The directive for "d" is left out although its replacement is empty: what counts is whether
    // a replacement is present, not whether it holds text.
    EXPECT_EQ(TableSplit::highlightingOnly(mixed), QList<FindDirective>{mixed.at(1)});
}

} // namespace
