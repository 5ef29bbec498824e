#pragma once

#include "NoteEdit.h"
#include "NoteTextStore.h"

#include <QString>

#include <optional>

namespace tessaly {

// One window's editor as the VaultKeeper reaches it: the note it shows, and
// the few things the keeper asks of it on behalf of the other writers (other
// windows, quick capture, links, the bus, the folder watcher). A window
// attaches its view to the keeper when it is set up and detaches it before
// it goes; the keeper never owns a view.
//
// Every call comes on the main thread.
class OpenNoteView {
public:
    // The note shown; none while the window shows no note.
    virtual std::optional<qint64> shownNoteId() const = 0;
    // The text shown, typed or not yet stored.
    virtual QString shownText() const = 0;
    // Another program may have changed the note's file, or removed it: the
    // view checks it (and raises its banner for a text that is not the
    // note's own, or a file that is gone; lowers one raised for a file that
    // is gone when the file is back at a text of the note's own).
    virtual void noteFileChanged() = 0;
    // Whether the caret is on the note's empty last line, which the user
    // may be typing on: an append leaves that line last
    // (AppendedLines::insertion).
    virtual bool typesOnEmptyLastLine() const { return false; }
    // Appends the markup to the note shown on lines of its own
    // (AppendedLines::insertion, `lastLineTyped` when a view of the note
    // types on its empty last line), as an edit of this view: the line
    // being typed is never joined, and the caret stays on its line.
    virtual void appendToShownNote(const QString &markup, bool lastLineTyped) = 0;
    // Another view of the same note appended the markup (appendToShownNote)
    // and stores it: this view appends it too, the same way and as a step
    // of its own, and leaves the store to that view.
    virtual void takeAppendOfOtherView(const QString &markup, bool lastLineTyped) = 0;
    // Prepends the markup to the note shown on lines of its own
    // (AppendedLines::insertionBefore), as an edit of this view that
    // reaches the other views of the note as any edit does: each caret
    // stays on its line.
    virtual void prependToShownNote(const QString &markup) = 0;
    // Another view of the same note made this change of its text (`text`
    // after it): this view makes the same change, as the same step of the
    // note's undo history (an undo or redo undoes or redoes its own last
    // step), and shows `text` (one note, one text, however many windows
    // show it). That view stores it.
    virtual void takeEditOfOtherView(const NoteEdit &edit, const QString &text) = 0;
    // Another view of the note has no step to undo or redo (it came to the
    // note later): this view undoes or redoes its own last step, which
    // reaches the others as its edit.
    virtual void stepShownNote(NoteEdit::Step step) = 0;
    // This view shows the note's text whole, with a history of its own
    // starting anew: it just came to the note, or its text had gone its own
    // way.
    virtual void takeTextOfOtherView(const QString &text) = 0;
    // The open note names the one view whose editor stores the note's text
    // and arms its file write (true), or tells a view it follows that one
    // (false): it stores nothing, arms no write, and leaves every row
    // another road stores to the storing view, which passes on what it
    // takes (OpenNote's table).
    virtual void setStoresNote(bool stores) = 0;
    // Another view of the note found another program's text in its file:
    // this view raises the banner too.
    virtual void takeBannerOfOtherView() = 0;
    // Another view of the note answered the banner (Reload, Dismiss): the
    // file holds `fileText`, which this view shows too, without a banner.
    virtual void takeAnswerOfOtherView(const QString &fileText) = 0;
    // Stores what was typed and is not stored yet; false when that failed
    // (already reported by the view).
    virtual bool storeShownNote() = 0;
    // Asks for the store of the text shown as the note's row, leaving what
    // may follow (its items, its file) to the view's delayed work: the store
    // an append or a prepend waits for, which whoever added the text lands
    // on its own thread (NoteTextStore), so that its cost never holds up the
    // window. Nothing to land when the row holds the text. A view with
    // nothing cheaper stores the note at once.
    virtual NoteTextStore askTextStore() { return NoteTextStore::done(storeShownNote()); }
    // The note shown went to the trash: the view shows `next` instead, or no
    // note at all.
    virtual void shownNoteTrashed(std::optional<qint64> next) = 0;
    // The vault's settings file changed.
    virtual void vaultSettingsChanged() = 0;

protected:
    ~OpenNoteView() = default;
};

} // namespace tessaly
