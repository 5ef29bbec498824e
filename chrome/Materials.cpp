#include "Materials.h"

#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr double ultraThinOpacity = 0.75;

} // namespace

QColor Materials::bar(const Theme &theme)
{
    return TextStyles::withOpacity(theme.color(Theme::windowBackground), 0.9);
}

QColor Materials::ultraThin(const Theme &theme)
{
    return TextStyles::withOpacity(theme.color(Theme::windowBackground), ultraThinOpacity);
}

QColor Materials::ultraThin(const Theme &theme, const QColor &surface)
{
    // Drawn over `surface`, the fill moves it by the same amount as the
    // window colour over the editor's background moves that one.
    const QColor window = theme.color(Theme::windowBackground);
    const QColor editor = theme.color(Theme::editorBackground);
    const auto channel = [](double s, double w, double e) { return std::clamp(s + w - e, 0.0, 1.0); };
    QColor fill = QColor::fromRgbF(float(channel(surface.redF(), window.redF(), editor.redF())),
                                   float(channel(surface.greenF(), window.greenF(), editor.greenF())),
                                   float(channel(surface.blueF(), window.blueF(), editor.blueF())));
    fill.setAlphaF(float(window.alphaF() * ultraThinOpacity));
    return fill;
}

} // namespace tessaly
