#include "Materials.h"

#include "themes/TextStyles.h"
#include "themes/Theme.h"

namespace tessaly {

QColor Materials::bar(const Theme &theme)
{
    return TextStyles::withOpacity(theme.color(Theme::windowBackground), 0.9);
}

QColor Materials::ultraThin(const Theme &theme)
{
    return TextStyles::withOpacity(theme.color(Theme::windowBackground), 0.75);
}

} // namespace tessaly
