/*
 * Puts a prefix before one-line text, or on lines around text with line feeds.
 */
#include "CapturedText.h"

namespace tessaly {

QString wrapCapturedText(const QString &text, const QString &prefix)
{
    if (!text.contains(QLatin1Char('\n')))
        return prefix + QLatin1Char(' ') + text;
    return prefix + QLatin1Char('\n') + text + QLatin1Char('\n') + prefix;
}

} // namespace tessaly
