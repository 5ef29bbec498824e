#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace tessaly {

// What the preview document draws beyond the shared text styles
// (themes/TextStyles): the code block and callout colours, and the symbol
// images, which are drawn here so that a preview looks the same on every
// desktop and offscreen.
class PreviewStyle {
public:
    PreviewStyle() = delete;

    static QColor codeBackground(bool isDark);

    // The base colour of a callout palette entry, by its id (unknown ids
    // fall back as the palette does).
    static QColor calloutBase(const QString &paletteColorId, bool isDark);

    // A symbol image by its system name ("circle", "checkmark.circle.fill",
    // "timer", "repeat", "photo", "chevron.right", the callout icons, the settings
    // symbols and the toolbar symbols of the rendered pane), drawn in one
    // colour in a square of the given size. This is the program's one table
    // of symbols. Unknown names draw a filled circle.
    static QImage symbol(const QString &name, const QColor &color, qreal size, qreal devicePixelRatio = 1.0);
};

} // namespace tessaly
