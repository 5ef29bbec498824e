#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace tessaly {

class PrintPictures;
class Theme;

// Prints a note's page: the page text is laid out by a QTextDocument that
// runs no script and loads nothing but local files and inline data, so a
// note can never make the printer reach the network. Its pictures are
// decoded first, within a bound (PrintPictures): after the print dialog,
// on the thread pool.
class NotePrinter {
public:
    static constexpr double marginPoints = 36;

    // The print page of the rendered HTML, in the theme's heading and link colours.
    static QString page(const QString &bodyHTML, const QString &title, const Theme &theme);

    // Shows the print dialog, window-modal on `window`, application-modal
    // when there is none, and prints the page when the user accepts. The
    // printer starts from a copy of the default settings with 36-point
    // margins; the defaults themselves are left as they were.
    static void print(const QString &pageHTML, QWidget *window);

    // The same page into a PDF file, without a dialog. True when written.
    static bool printToPdf(const QString &pageHTML, const QString &path);

private:
    static qreal textWidth(const QPrinter &printer);
    static void printOn(const QString &pageHTML, const PrintPictures &pictures, QPrinter &printer);
};

} // namespace tessaly
