/*
 * Writes a packed colour as text, taking four bits at a time from bit 20 downwards.
 */
#include "StylizationResult.h"

namespace tessaly {

QString StylizationAnnotation::colorHex() const
{
    static const char digits[] = "0123456789ABCDEF";
    QString hex(7, QLatin1Char('#'));
    for (int i = 0; i < 6; ++i)
        hex[i + 1] = QLatin1Char(digits[(rgb >> (20 - 4 * i)) & 0xF]);
    return hex;
}

} // namespace tessaly
