/*
 * Appends markup to text, inserting a newline only when non-empty text lacks a final one.
 */
#include "CapturedContent.h"

namespace tessaly {

QString CapturedContent::appendedTo(const QString &text) const
{
    if (text.isEmpty())
        return markup;
    if (text.endsWith(QLatin1Char('\n')))
        return text + markup;
    return text + QLatin1Char('\n') + markup;
}

} // namespace tessaly
