#pragma once

#include "documents/PreviewRow.h"

#include "TessalyCore/ProcessedItem.h"

#include <QList>

namespace tessaly {

// Turns a note's processed items into the rows of the preview document for
// one colour scheme. Pure: no widgets, no settings, nothing cached.
class PreviewRowModel {
public:
    PreviewRowModel() = delete;

    static QList<PreviewRow> rows(const QList<ProcessedItem> &items, bool isDark);

    // The bullet glyph for an indent level: •, ◦, ▪, then ▫ for every deeper level.
    static QString bulletGlyph(int indentLevel);
    // How a math row writes a number: whole numbers below 1e15 without a
    // fraction, everything else with six significant digits ("%g").
    static QString numberText(double value);
    // The runs of a math row: the evaluated line without a context.
    static QList<PreviewRow::TextRun> mathRuns(const QString &content, bool isDark);
};

} // namespace tessaly
