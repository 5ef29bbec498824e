#include "NoteEdit.h"

namespace tessaly {

QString NoteEdit::appliedTo(const QString &text) const
{
    if (!fits(text.size()))
        return text;
    QString result = text;
    result.replace(position, removed, inserted);
    return result;
}

} // namespace tessaly
