/*
 * Each block Qt highlights is handed to FontCoverage with the document's default font, and the
 * ranges that come back are set as its formats.
 */
#include "FontRangesHighlighter.h"

#include "FontCoverage.h"

#include <QTextDocument>

namespace tessaly {

FontRangesHighlighter::FontRangesHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void FontRangesHighlighter::highlightBlock(const QString &text)
{
    for (const QTextLayout::FormatRange &range : FontCoverage::ranges(text, document()->defaultFont()))
        setFormat(range.start, range.length, range.format);
}

} // namespace tessaly

#include "moc_FontRangesHighlighter.cpp"
