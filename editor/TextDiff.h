#pragma once

#include "editor/TextEdit.h"
#include "editor/TextRange.h"

#include <QString>

namespace tessaly {

// The smallest edit between two texts that a view applies when its text is
// replaced from outside (a reload, a rewritten line): only the changed middle
// is replaced, so the view's undo step, layout work and selection stay local.
class TextDiff {
public:
    // The edit taking `from` to `to`: the common start and end are kept, and
    // never cut through a surrogate pair. Its selection is `selection`
    // carried over the edit: a position before the change stays, one after
    // it moves with the text behind it, one inside the replaced middle stays
    // where it was as far as the new middle reaches, else at its end; the
    // result always lies inside `to`. Equal texts give an empty edit.
    static TextEdit middleReplacement(const QString &from, const QString &to, TextRange selection);
};

} // namespace tessaly
