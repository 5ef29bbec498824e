#pragma once

#include <QString>

namespace tessaly {

// The printable page around a note's rendered HTML. Only text here; laying
// the page out and printing it is the window's work.
class PrintPage {
public:
    // The whole page: a fixed style sheet with the given heading and link
    // colours (CSS hex texts), the title escaped for HTML, and the body
    // inserted unchanged. Lines joined by "\n", none after the last.
    static QString buildHTML(const QString &body, const QString &title, const QString &headingColor,
                             const QString &linkColor);

    // "#rrggbb" of sRGB components 0 to 1: each times 255, truncated toward
    // zero (0.5 gives 7f). A value over 255 prints more than two digits.
    static QString hexColor(double red, double green, double blue);
};

} // namespace tessaly
