#pragma once

#include <QSyntaxHighlighter>

namespace tessaly {

// Lays each line of a document out with the ranges FontCoverage gives it in
// the document's font: emoji whole from the colour emoji font, characters
// no installed font draws without a search of every font. For the short
// fields a user types into (a note's title); the ranges are layout formats,
// never part of the text or its history.
//
// Main thread only.
class FontRangesHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit FontRangesHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

} // namespace tessaly
