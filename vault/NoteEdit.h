#pragma once

#include <QString>

namespace tessaly {

// One change of a note's text made in one of its views, as the note passes
// it on to its other views: `removed` UTF-16 units of the text from
// `position` replaced by `inserted`, and how the change stands in the view's
// undo history, so that every view of the note keeps the same steps.
struct NoteEdit {
    enum class Step {
        // A step of its own (a key command, a paste, the first typed
        // character of a run): undone by itself.
        opens,
        // Part of the last step (typed characters run together): undone
        // with it.
        joins,
        // The view undid its last step, or redid the step undone last; the
        // range says what that changed.
        undo,
        redo,
    };

    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;
    Step step = Step::opens;

    // Whether the range lies inside a text of `length` units.
    bool fits(qsizetype length) const { return position >= 0 && removed >= 0 && position + removed <= length; }
    // Whether the edit turns `before` into `after`.
    bool leads(const QString &before, const QString &after) const;

    friend bool operator==(const NoteEdit &, const NoteEdit &) = default;
};

} // namespace tessaly
