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
    // How many sizes and families have been measured.
    static int measuredCount();
};

} // namespace tessaly
