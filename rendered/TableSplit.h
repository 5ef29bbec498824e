#pragma once

#include "TessalyCore/FindDirective.h"
#include "storage/NoteItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// How the lines of a table block become rows of cells. Pure functions.
class TableSplit {
public:
    TableSplit() = delete;

    // The pieces between the vertical bars, empty ones kept ("a||c" gives
    // three, "" gives one empty cell), each trimmed of spaces and tabs.
    static QStringList cells(const QString &line);
    // Exactly `count` cells: missing ones empty, extra ones dropped.
    static QStringList fittedCells(const QString &line, qsizetype count);
    // A Markdown-style rule under the header ("--- | :---:"): every cell
    // non-empty and made of "-" and ":" only. An outer bar makes an empty
    // cell, so "| --- |" is a data row.
    static bool isSeparatorLine(const QString &line);

    struct Row {
        NoteItem item;
        QStringList cells;
    };

    // The data rows of a block, header excluded and separator lines left
    // out (judged on the stored text), each cut into `columnCount` cells
    // after the replacing find directives have been applied to its whole
    // line, so that a replacement that brings a "|" splits that row only.
    // The cells have had their replacements: the views that show them take
    // only the highlighting directives, so nothing is replaced twice.
    static QList<Row> dataRows(const QList<NoteItem> &items, qsizetype columnCount,
                               const QList<FindDirective> &directives);

    // The directives that only highlight, for text already replaced.
    static QList<FindDirective> highlightingOnly(const QList<FindDirective> &directives);

    // "Table with 2 columns and 3 rows": every line after the header
    // counts, separator lines included.
    static QString accessibleLabel(qsizetype columnCount, qsizetype itemCount);
};

} // namespace tessaly
