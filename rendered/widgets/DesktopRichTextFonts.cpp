/*
 * Looks both families up afresh on each call and returns the general one first.
 */
#include "DesktopRichTextFonts.h"

#include <QFontDatabase>

namespace tessaly {

RtfWriter::Fonts desktopRichTextFonts()
{
    return {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
            QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
}

} // namespace tessaly
