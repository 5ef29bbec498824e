#pragma once

#include "editor/HighlightModel.h"
#include "editor/MovingCompletionResults.h"

#include "TessalyCore/PrefixMapping.h"
#include "editor/HighlightItem.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tessaly {

class EditorViewModel;
class MarkupTextEditor;
class ThemeManager;
class WindowContext;

// Binds a MarkupTextEditor to the window's EditorViewModel both ways.
//
// The editor's edits go into the model at once: every change of the text
// becomes the model's text, every move of the caret its cursorLine. The
// model's changes come back through update(), which runs once per turn of
// the event loop after any of its inputs changed, in a fixed order: title,
// then text, then the prefix mapping the key commands and media drops use.
//
// Three guards keep the two directions from feeding each other: while
// update() replaces the text, the editor's change is not written back; while
// a user edit is written into the model, update() leaves the editor's text
// alone; the same for the title.
//
// Other windows' editors of the same note: every change of the editor's
// text goes to the model as a range (viewEdited), and a change another
// editor made comes from the model as the same step of the note's history,
// applied before the model's text follows (see MarkupTextEditor).
//
// Text from the model is shown at once (a note being loaded, when its load
// ends), so that keys typed right after always edit the model's note.
// Another note (a new note id) is loaded into the
// editor with a fresh undo history and the caret at the start; any other
// different text (a reload, a rewritten line) replaces the changed middle as
// one undo step, the selection kept.
//
// Colours: the editor's lines are styled by a HighlightModel pass after every
// change made in the editor itself (the lines the change can affect parsed
// afresh) and at the end of every update (with the model's last processed
// items when they were derived from the text the editor shows, else as after
// a change of the editor's own), in the
// editor's theme and font. A change of the theme, the font, the completion
// results or the processed items schedules an update. The completion results
// are the model's for the text they were derived from; once the text moved on
// they stay on their lines through the edits (MovingCompletionResults).
//
// Surface: the editor's font, paper style and background opacity follow the
// appearance settings (EditorAppearance); its theme follows a ThemeManager
// once followTheme() is called.
//
// Main thread only. The editor may be destroyed first; the coordinator then
// does nothing.
class MarkupTextEditorCoordinator : public QObject {
    Q_OBJECT
public:
    // Shows the model's state at once. The context's settings are read at
    // each key command and its vault at each media drop; the context and the
    // model must outlive the coordinator.
    MarkupTextEditorCoordinator(EditorViewModel &model, MarkupTextEditor &editor, const WindowContext &context,
                                QObject *parent = nullptr);
    // Takes its key commands and media vault back from the editor.
    ~MarkupTextEditorCoordinator() override;

    // Runs update() at the next turn of the event loop, once however often
    // it is asked before then.
    void scheduleUpdate();
    void update();

    // Gives the editor the manager's current theme, now and after every
    // change. The manager must outlive the coordinator or be destroyed
    // before it.
    void followTheme(const ThemeManager &themes);

private:
    void showModelText();
    // The editor, while it shows the model's note and nothing else is
    // being written into either; null otherwise (update() brings the
    // model's text in then).
    MarkupTextEditor *showsModelNote() const;
    void textDidChange();
    void selectionDidChange();
    void titleDidChange(const QString &title);
    void applyHighlighting(const QList<HighlightItem> &items);
    // Loads the model's note into the view, coloured by a pass of the
    // view's own highlighting: the passes after the load find every line
    // styled already, and neither style nor lay out a line again.
    void loadModelNote();
    void applyAppearance();
    // The completion results that belong to the text shown.
    const QMap<int, bool> &shownCompletionResults() const;

    EditorViewModel &m_model;
    QPointer<MarkupTextEditor> m_textView;
    const WindowContext &m_context;
    bool m_isProgrammaticUpdate = false;
    // The view takes a note with the styles of the highlighting's last pass.
    bool m_isLoadingNote = false;
    bool m_isUpdatingFromUser = false;
    bool m_isUpdatingTitleFromUser = false;
    bool m_updateScheduled = false;
    // The note the editor shows, to tell a new note from a changed text.
    std::optional<std::optional<qint64>> m_shownNoteId;
    PrefixMapping m_prefixMapping = PrefixMapping::defaults();
    HighlightModel m_highlight;
    MovingCompletionResults m_completionResults;
};

} // namespace tessaly
