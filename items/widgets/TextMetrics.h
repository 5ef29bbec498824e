#pragma once

#include <QFont>
#include <QString>

namespace tessaly {

// The line height of the rendered font, by which leading glyphs (check
// circles, bullets, numbers) are centred on the first line of their text.
// Measured once per size and family and kept for the life of the process;
// 0 and -0 are one size.
class TextMetrics {
public:
    TextMetrics() = delete;

    // The rendered font: the family when it is installed, else the system
    // font, at the size in pixels (the layout's points).
    static QFont font(double fontSize, const QString &fontFamily);
    // The font's line spacing, raised to a whole pixel. A family that is not
    // installed measures the system font, and keeps that height even if the
    // family is installed later.
    static int lineHeight(double fontSize, const QString &fontFamily);
    // The room a text in `font` keeps above its first line for the marks
    // that reach over the line's box: a capital with two marks (Ấ, Ẫ, Ễ, Ǻ,
    // Ṏ, Ǘ) reaches 2 to 10 px (0.1 to 0.25 em) over the ascent in DejaVu
    // Sans, Serif and Mono at 10 to 45 px. Measured on those letters drawn
    // in the font, once per font, at most half a line.
    static int markRoom(const QFont &font);
    // How many sizes and families have been measured.
    static int measuredCount();
};

} // namespace tessaly
