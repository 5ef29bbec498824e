#pragma once

#include "cheatsheet/CheatSheetPage.h"
#include "themes/Theme.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;

namespace tessaly {

// What every piece of the cheat sheet draws with: the page's fonts at the
// rendered font size, the theme's colours, sentences as escaped rich text
// and symbols from the program's symbol table.
struct CheatSheetStyle {
    Theme theme;
    double fontSize = 15;
    QString fontFamily;

    // A colour taken from the style: widgets keep it to colour themselves
    // again when the theme changes.
    using Paint = std::function<QColor(const CheatSheetStyle &)>;
    // The theme's colour for a role.
    static Paint paint(Theme::Role role);

    QColor color(Theme::Role role) const { return theme.color(role); }
    // The kind's colour, else the page text colour.
    QColor kindColor(ItemType type) const;

    // The page font: the rendered family, else the system font, at the size.
    QFont bodyFont(QFont::Weight weight = QFont::Normal) const;
    // The system's monospaced font at a size. It also stands in for
    // monospaced digits, which Qt 6.4 cannot ask a font for.
    static QFont fixedFont(double size, QFont::Weight weight = QFont::Normal);

    // A sentence as rich text: every run escaped, prefixes and the pipe in
    // the monospaced bold prefix font, prefixes in their kind's colour.
    QString sentenceHtml(const CheatSheetText &text) const;

    // A label that shows data verbatim, in the font and colour given.
    static QLabel *plainLabel(const QString &text, const QFont &font, const CheatSheetStyle &style, Paint color,
                              bool wrap = false);
    static void setTextColor(QWidget *widget, const QColor &color);
    // Colours a widget's text now and again at each theme change.
    static void themeTextColor(QWidget *widget, const CheatSheetStyle &style, Paint color);
    // A colour as rich text's style sheets write it.
    static QString cssColor(const QColor &color);
    // A symbol of the table drawn at a size in one colour.
    static QLabel *symbolLabel(const QString &name, const CheatSheetStyle &style, Paint color, double size);
};

} // namespace tessaly
