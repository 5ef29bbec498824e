#pragma once

#include "editor/TextRange.h"

#include <QString>

namespace tessaly {

// One change of the editor's text, as a key command computes it: the range
// of the old text to replace (UTF-16 units), its replacement and the
// selection afterwards. The text view applies it as one undoable step.
struct TextEdit {
    TextRange range;
    QString replacement;
    TextRange selection;

    // Replaces nothing with nothing: a command that took its key but found
    // nothing to do. Applying it changes neither the text nor the selection
    // it was computed for, and it is no undo step.
    bool isEmpty() const { return range.length == 0 && replacement.isEmpty(); }

    // The text after the edit. The range must lie inside the text.
    QString appliedTo(const QString &text) const;

    // The edit that takes the edited text back to `text`, selecting
    // `selectionBefore`: what undoing this edit does.
    TextEdit inverse(const QString &text, TextRange selectionBefore) const;

    friend bool operator==(const TextEdit &, const TextEdit &) = default;
};

} // namespace tessaly
