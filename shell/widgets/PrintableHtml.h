#pragma once

#include <QString>

namespace tessaly {

class PrintPictures;

// The print page rewritten into the part of HTML and CSS that QTextDocument
// lays out, so that what the page's style sheet asks for reaches the paper:
// - the generic font families (monospace, sans-serif, serif) are followed by
//   the installed family the desktop picks for them, which QTextDocument
//   would not look up (code printed in a proportional font);
// - a quotation becomes a one-cell table whose cell draws the quotation's
//   left rule and padding, and a preformatted block a one-cell table whose
//   cell paints the block's background and padding once for all its lines
//   (QTextDocument draws borders and padding on table cells only);
// - a table takes the width the style sheet gives tables;
// - a picture stands in a paragraph of its own, one picture high, and one
//   wider than the text is drawn as wide as the text (the style sheet's
//   "max-width: 100%"), keeping its proportions;
// - a word in small capitals goes in lower-cased with the small capitals
//   alone (QTextDocument keeps only one of the two styles the page gives).
// The values come from the page's own style sheet: the rules for
// "blockquote", "pre", "pre, code", "table". The body is the renderer's
// HTML, whose quotations and preformatted blocks are never nested.
class PrintableHtml {
public:
    // `textWidth` is the width of the text in CSS pixels (96 to the inch);
    // 0 leaves pictures at their own size. `pictures`, when given, are the
    // page's pictures as they will be printed, whose sizes are taken.
    static QString forTextDocument(const QString &page, qreal textWidth = 0, const PrintPictures *pictures = nullptr);
    // The installed family the desktop chooses for a generic CSS family
    // ("monospace", "sans-serif", "serif"); empty for any other name.
    static QString installedFamily(const QString &generic);
};

} // namespace tessaly
