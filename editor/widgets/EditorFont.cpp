/*
 * Turns a family name, size and weight into a font for the editor, falling back to the shared text
 * style when the family is empty or not installed.
 */
#include "editor/widgets/EditorFont.h"

#include "themes/TextStyles.h"

#include <QFontDatabase>

#include <algorithm>

namespace tessaly {

QFont EditorFont::resolve(const QString &family, double size, QFont::Weight weight)
{
    // QFont does not accept a pixel size of zero or less.
    const double pixels = std::max(1.0, size);
    if (family.isEmpty() || !QFontDatabase::hasFamily(family))
        return TextStyles::font(pixels, weight, true);
    QFont font(family);
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight == QFont::Bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace tessaly
