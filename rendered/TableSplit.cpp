/*
 * Cuts the lines of a table block into cells at the vertical bars. Both the fitting to a column
 * count and the separator test build on cells(), so they agree on where a cell ends. dataRows()
 * joins them: it passes over the header, drops separator lines, applies the replacements and only
 * then cuts each line.
 */
#include "TableSplit.h"

#include "TessalyCore/LineText.h"

namespace tessaly {

QStringList TableSplit::cells(const QString &line)
{
    QStringList cells;
    for (const QStringView piece : QStringView(line).split(QLatin1Char('|')))
        cells.push_back(LineText::trimmedSpacesAndTabs(piece).toString());
    return cells;
}

QStringList TableSplit::fittedCells(const QString &line, qsizetype count)
{
    QStringList fitted = cells(line);
    if (fitted.size() > count)
        fitted.resize(count);
    while (fitted.size() < count)
        fitted.push_back(QString());
    return fitted;
}

bool TableSplit::isSeparatorLine(const QString &line)
{
    // Even an empty line has one cell, which is empty, so a blank line returns false here and
    // stays a data row.
    for (const QString &cell : cells(line)) {
        if (cell.isEmpty())
            return false;
        for (const QChar c : cell) {
            if (c != QLatin1Char('-') && c != QLatin1Char(':'))
                return false;
        }
    }
    return true;
}

QList<TableSplit::Row> TableSplit::dataRows(const QList<NoteItem> &items, qsizetype columnCount,
                                            const QList<FindDirective> &directives)
{
    QList<Row> rows;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const NoteItem &item = items.at(i);
        if (isSeparatorLine(item.content))
            continue;
        const QString replaced = FindDirective::applyReplacements(item.content, directives, item.type,
                                                                  int(item.lineNumber), item.sectionHeading,
                                                                  item.blockName);
        // The row keeps the item with its stored content; only the cells carry the replaced text.
        rows.push_back(Row{item, fittedCells(replaced, columnCount)});
    }
    return rows;
}

QList<FindDirective> TableSplit::highlightingOnly(const QList<FindDirective> &directives)
{
    QList<FindDirective> kept;
    for (const FindDirective &directive : directives) {
        if (!directive.replacement)
            kept.push_back(directive);
    }
    return kept;
}

QString TableSplit::accessibleLabel(qsizetype columnCount, qsizetype itemCount)
{
    // The header is taken off, so 4 items read as 3 rows; the lower bound keeps an empty block at
    // 0, not -1.
    return QStringLiteral("Table with %1 columns and %2 rows")
        .arg(columnCount)
        .arg(std::max<qsizetype>(itemCount - 1, 0));
}

} // namespace tessaly
