/*
 * Swaps in KeyCombo::superName for one exact pair of context and source text.
 */
#include "KeyNameTranslator.h"

#include "keys/KeyCombo.h"

#include <cstring>

namespace tessaly {

QString KeyNameTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (context && sourceText && std::strcmp(context, "QShortcut") == 0 && std::strcmp(sourceText, "Meta") == 0)
        return KeyCombo::superName;
    // Null, not empty: Qt then asks the next translator.
    return {};
}

} // namespace tessaly

#include "moc_KeyNameTranslator.cpp"
