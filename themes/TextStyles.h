#pragma once

#include "TessalyCore/RgbaColor.h"

#include <QColor>
#include <QFont>

namespace tessaly {

// The one table every view draws its text from: the text styles as fixed
// sizes, the system font at a size, and the colours that stand in for the
// system's label, separator and accent colours, by light or dark.
//
// Sizes are device-independent pixels, which is what the original layout's
// points are on screen. Linux desktops have no dynamic text styles or
// semantic colours to ask, so these values are ours and the same everywhere,
// including offscreen.
class TextStyles {
public:
    TextStyles() = delete;

    // Text styles of the platform, as fixed sizes.
    enum class TextStyle { title2, body, subheadline, caption, callout, caption2, headline, title3, largeTitle };
    static qreal size(TextStyle style);

    // The system font at a size; monospaced for code and math.
    static QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool monospaced = false);
    static QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

    // Stand-ins for the system's semantic colours.
    static QColor pageBackground(bool isDark);
    static QColor primaryText(bool isDark);
    // The secondary label colour at full opacity, and as text is drawn in it.
    static QColor secondaryBase(bool isDark);
    static QColor secondaryText(bool isDark);
    static QColor dividerColor(bool isDark);
    // The secondary level of the foreground style.
    static QColor hierarchicalSecondary(bool isDark);

    // Stand-ins for the system's accent colours (from SystemColors).
    static QColor systemGreen(bool isDark);
    static QColor systemRed(bool isDark);
    static QColor systemPink(bool isDark);

    static QColor toQColor(const RgbaColor &color);
    // The colour with its opacity multiplied by the given factor.
    static QColor withOpacity(QColor color, qreal opacity);

    // A colour laid over an opaque one, as drawn: opaque.
    static QColor over(const QColor &top, const QColor &below);
    // The contrast of two opaque colours as the accessibility guidelines
    // count it, from 1 (the same) to 21 (black and white).
    static double contrastRatio(const QColor &a, const QColor &b);
    // The opaque colour drawn where `color` lies over `background`, moved
    // toward black on a light background or white on a dark one just far
    // enough to stand `ratio` : 1 against it (4.5 is what body text needs).
    static QColor readableOn(const QColor &color, const QColor &background, double ratio);
};

} // namespace tessaly
