/*
 * Tests an edit against two given texts without building a third.
 */
#include "NoteEdit.h"

namespace tessaly {

bool NoteEdit::leads(const QString &before, const QString &after) const
{
    // Keeps the slices below in range: 5 units with 2 removed and 3 inserted must give 6.
    if (!fits(before.size()) || after.size() != before.size() - removed + inserted.size())
        return false;
    const QStringView from(before);
    const QStringView to(after);
    return from.first(position) == to.first(position) && to.sliced(position, inserted.size()) == inserted
        && from.sliced(position + removed) == to.sliced(position + inserted.size());
}

} // namespace tessaly
