/*
 * Applies one replacement to a copy of the text and builds the edit that reverts it.
 */
#include "TextEdit.h"

namespace tessaly {

QString TextEdit::appliedTo(const QString &text) const
{
    Q_ASSERT(range.start >= 0 && range.end() <= text.size());
    QString result = text;
    result.replace(range.start, range.length, replacement);
    return result;
}

TextEdit TextEdit::inverse(const QString &text, TextRange selectionBefore) const
{
    // `text` is the one before the edit; the removed part is read from it.
    return TextEdit{{range.start, replacement.size()}, text.mid(range.start, range.length), selectionBefore};
}

} // namespace tessaly
