/*
 * Builds the editor's appearance from the stored settings, replacing unusable values on the way,
 * and tells which keys bear on it; both work from the same four key constants, so a new setting
 * has to be added to both.
 */
#include "EditorAppearance.h"

#include "platform/Settings.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const QString fontFamilyKey = QStringLiteral("editorFontFamily");
const QString fontSizeKey = QStringLiteral("editorFontSize");
const QString paperStyleKey = QStringLiteral("editorPaperStyle");
const QString opacityKey = QStringLiteral("windowOpacity");

} // namespace

EditorAppearance EditorAppearance::fromSettings(const Settings &settings)
{
    EditorAppearance appearance;
    appearance.fontFamily = settings.stringValue(fontFamilyKey, QString());
    const double size = settings.numberValue(fontSizeKey, defaultFontSize);
    // NaN fails both comparisons, so it too leaves the default size in place.
    if (size >= minimumFontSize && size <= maximumFontSize)
        appearance.fontSize = size;
    appearance.paperStyle =
        PaperStyle::fromRawValue(settings.stringValue(paperStyleKey, QString())).value_or(PaperStyle::none);
    const double opacity = settings.numberValue(opacityKey, 1.0);
    // std::clamp would pass NaN through, so it is caught first.
    appearance.backgroundOpacity = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    return appearance;
}

bool EditorAppearance::isAppearanceKey(const QString &key)
{
    return key == fontFamilyKey || key == fontSizeKey || key == paperStyleKey || key == opacityKey;
}

} // namespace tessaly
