#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace tessaly {

// The fixed look of the preview document in one place: the colours of the
// light and dark page, the stand-ins for the system colours, the text styles
// as sizes of our own, and the symbol images, which are drawn here so that a
// preview looks the same on every desktop and offscreen.
//
// Sizes are device-independent pixels, which is what the original layout's
// points are on screen.
class PreviewStyle {
public:
    PreviewStyle() = delete;

    // Page colours, by colour scheme.
    static QColor pageBackground(bool isDark);
    static QColor primaryText(bool isDark);
    static QColor secondaryBase(bool isDark);
    static QColor secondaryText(bool isDark);
    static QColor codeBackground(bool isDark);
    static QColor dividerColor(bool isDark);

    // Stand-ins for the platform's system colours.
    static QColor systemGreen(bool isDark);
    static QColor systemPink(bool isDark);
    // The secondary level of the foreground style (image placeholder text).
    static QColor hierarchicalSecondary(bool isDark);
    // The base colour of a callout palette entry, by its id (unknown ids
    // fall back as the palette does).
    static QColor calloutBase(const QString &paletteColorId, bool isDark);

    // Text styles of the platform, as fixed sizes.
    enum class TextStyle { title2, body, subheadline, caption, callout };
    static qreal size(TextStyle style);

    // The system font at a size; monospaced for code and math.
    static QFont font(qreal size, QFont::Weight weight = QFont::Normal, bool monospaced = false);
    static QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

    // A symbol image by its system name ("circle", "checkmark.circle.fill",
    // "timer", "photo" and the callout icons), drawn in one colour at the
    // height of the given text style. Unknown names draw a filled circle.
    static QImage symbol(const QString &name, const QColor &color, qreal size, qreal devicePixelRatio = 1.0);
};

} // namespace tessaly
