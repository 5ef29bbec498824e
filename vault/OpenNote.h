#pragma once

#include "NoteEdit.h"
#include "NoteTextStore.h"

#include "platform/TextLimit.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

class OpenNoteView;

// One note open in one or more windows: the VaultKeeper makes it when the
// first view shows the note's id and drops it when the last view leaves it
// (a view that shows another note moves to that note's OpenNote). It holds
// the views, the note's text as they agree on it, the banner, and the one
// undo history of the note across its views.
//
// Each view keeps its own document, caret and layout. Every change one view
// makes (typed, a key command, a paste, an undo or redo, a text the view's
// editor took as its own edit) comes here as a range (NoteEdit) with the
// text after it, and every other view applies the same range at once, in its
// history as a step of its own or as part of the last step as the typing
// view had it, or undoes or redoes its last step. So every view's history
// holds the same steps, and Ctrl+Z in any window undoes the note's last
// step in all of them. A view that came to the note after some steps has
// none of them: an undo or redo past the start of its history is asked of
// the other views (step), and the view that takes it passes it on as any
// edit; a view that cannot follow a step takes the acting view's text
// whole, its history starting anew.
//
// Storing: one view, the storing view (storingView), stores the note's text
// and arms its file write; every other view follows it: it takes the text as
// the storing view has it, derives its items for showing, and stores or
// writes only when asked (Save, its flush before it leaves). So the note has
// one pending store and one pending file write, whichever view typed. Each
// view learns its role from here (OpenNoteView::setStoresNote); its editor
// keeps it (EditorViewModel::storesNote). Every store of the note's text,
// whichever editor makes it and on whichever thread, passes the note's one
// gate (NoteStoreGate, VaultKeeper::storeGate) in the order it was asked
// for, and an asked write waits for the delayed writes before it: what a
// view that gave up the role still has in flight lands before the new
// storing view's store and write, or not at all.
//
// The states of an open note, who moves it out of each, and where to:
//
//   state                | who                        | moves it to
//   ---------------------+----------------------------+----------------------------------------------
//   no view              | a view showing the note    | shown clean, that view storing (made here with
//                        |                            |   its text)
//   shown clean (row and | a view editing: a key, a   | typed not stored: that view stores from now
//   file hold the views' |   key command, a paste, an |   on; the view that stored follows, its delayed
//   text)                |   undo or redo             |   store deriving items only and its armed write
//                        |                            |   dropped; every other view makes the same
//                        |                            |   change at once, as the same step
//                        | another road storing the   | shown clean: the storing view's editor alone
//                        |   row (a vault pass, the   |   judges it: takes the row (nothing typed since
//                        |   queue, another program)  |   it last stored) and passes it on to the
//                        |                            |   others (rowTaken), or raises the banner;
//                        |                            |   a follower never takes or judges a row
//                        | a view joining (catchUp)   | the same: the view follows, taking the text
//                        |                            |   the storing view shows now and the banner
//                        | the view showing the note  | the same: the open note and the view's role
//                        |   again                    |   stay; its editor flushes and loads the row,
//                        |                            |   takes the text the other views show, and the
//                        |                            |   note's raised banner (catchUp)
//                        | the storing view leaving   | the same: it flushed; the first remaining view
//                        |   (another note, closing)  |   stores, and stores its text at once when it
//                        |                            |   knows of no store of it
//                        | a follower leaving         | the same
//                        | the keeper's append        | typed not stored: every view appends the lines
//                        |   (capture, links, bus)    |   as a step of its own, and the storing view
//                        |                            |   asks for the store of its text at once, which
//                        |                            |   the caller lands (the bus on its own thread),
//                        |                            |   its items and file write following as
//                        |                            |   typing's (else store refused, retrying)
//                        | the keeper's prepend       | typed not stored: the storing view prepends
//                        |   (links)                  |   the lines as its edit, the others take it as
//                        |                            |   any edit, and it asks for the store of its
//                        |                            |   text at once (as append)
//                        | the folder watcher         | banner raised, when a view finds another
//                        |                            |   program's text in the file, or the file
//                        |                            |   gone (all raise it); a file renamed by
//                        |                            |   another program: stays, under the new name,
//                        |                            |   the storing view writing the row's text there
//                        | trash, the TTL sweep       | trashed, once every view's typing is stored
//                        | the last view leaving      | no view (dropped)
//   typed not stored     | the storing view           | shown clean: its store 0.2 s after the last
//                        |                            |   change (at most 1 s after the first one not
//                        |                            |   stored), its file write 2 s after (at most
//                        |                            |   5 s)
//                        |                            | store refused, retrying: the database refused
//                        | the row of the note's last | stays: no news to the storing view, whichever
//                        |   store, asked since that  |   view stored it; its text descends from that
//                        |   view loaded the note     |   one (NoteStoreGate::landedSince), however
//                        |                            |   many keys ago it passed it on
//                        | any view, the watcher      | as from shown clean
//                        | trash, the TTL sweep       | trashed after storing every view's typing; a
//                        |                            |   failed store stops them (stays here)
//   store refused,       | the storing view           | shown clean: a retry or its flush succeeds
//   retrying             | another view editing       | typed not stored: that view stores, its text
//                        |                            |   holding the refused one
//                        | the view going to another  | stays: its failed flush keeps the note open
//                        |   note                     |   there
//                        | trash, the TTL sweep       | stays: a failed store stops them
//   banner raised        | any view: Reload, Dismiss  | banner answered (a Dismiss whose write finds
//                        |                            |   the file deleted meanwhile: stays raised,
//                        |                            |   about that delete)
//                        | any view's Save or flush   | banner answered when it makes the deleted
//                        |                            |   file again; answered, then raised again
//                        |                            |   about the copy, when it keeps another
//                        |                            |   program's text aside on the way
//                        | the last view leaving      | no view (dropped): a file another program
//                        |                            |   deleted is written again from the row (the
//                        |                            |   keeper), as Dismiss would write it; one it
//                        |                            |   made anew is told to the watcher's queue,
//                        |                            |   which keeps the row's text aside before the
//                        |                            |   note takes that file's text (or moves the
//                        |                            |   note to the trash, that file deleted too)
//                        | the folder watcher         | shown clean, when the file raised it by its
//                        |                            |   removal and is back at a text of the note's
//                        |                            |   own (each view finds it; bannerLowered)
//                        | any view typing            | stays raised (that view stores); the delayed
//                        |                            |   write leaves the file alone until an answer
//                        | a view coming to the note, | stays raised: the view raises it too
//                        |   or showing it again      |
//   banner answered      | the answering view         | shown clean: every other view takes the answer
//                        |                            |   (the file's text, or the text kept over it)
//                        |                            |   and lowers its banner
//   trashed              | the keeper, the note list  | no view: every view moves to another note
//
// Main thread only; QtCore only.
class OpenNote {
public:
    // Made for the first view of the note, with that view's text.
    OpenNote(qint64 noteId, OpenNoteView &first);

    qint64 noteId() const { return m_noteId; }
    const QList<OpenNoteView *> &views() const { return m_views; }
    bool isEmpty() const { return m_views.isEmpty(); }
    // The note's text as its views show it.
    const QString &text() const { return m_text; }
    bool isBannerRaised() const { return m_bannerRaised; }
    // The view whose editor stores the note's text and arms its file
    // write; every other view follows it. Null only once the last view
    // left.
    OpenNoteView *storingView() const { return m_storing; }

    // A view that shows the note now, or no more.
    void join(OpenNoteView &view);
    void leave(OpenNoteView &view);
    // A view that just came to the note (it follows, unless it is the only
    // one) takes the text the storing view shows, and a view showing the
    // note again the text the others show; either takes a raised banner.
    // The only view's text is the note's.
    void catchUp(OpenNoteView &view);

    // One view's change of the text (`text` after it), applied at once by
    // every other view; the view that made it stores the note from now on. A range that does not turn the note's text into
    // `text` (the view's text had gone its own way) is passed on as the
    // whole text instead, and logged.
    void edited(OpenNoteView &from, const NoteEdit &edit, const QString &text);
    // One view found another program's text in the file: all raise the
    // banner.
    void bannerRaised(OpenNoteView &from);
    // One view's banner went down without an answer: its file came back at
    // a text of the note's own, which every view finds on its own.
    void bannerLowered(OpenNoteView &from);
    // One view's answer to the banner (Reload, Dismiss): the file holds
    // `fileText`, which every other view shows too, without a banner.
    void externalChangeAnswered(OpenNoteView &from, const QString &fileText);
    // The storing view's editor took the row's text another road stored
    // (a vault pass, another program): every follower that shows another
    // text takes it whole, as the views of one note show one text.
    void rowTaken(const QString &text);
    // A view had no step to undo or redo (`step`): the first view that has
    // one takes it, and its edit reaches the others as any edit does.
    void step(NoteEdit::Step step);
    // Appends the markup on lines of its own in every view, each as a step
    // of its own (none passed on as an edit): the storing view takes it as
    // its own edit and asks for the store of its text at once
    // (askTextStore: the row's text, its items and file following as
    // typing's), the others append it as that view's, which they never
    // store. So an append is stored once and written once, whatever the
    // number of views. The store, for the caller to land (on its own
    // thread, so that the window never waits for it); not stored when no
    // view stores the note.
    //
    // `measured`, when given, is the measure of the note's text with the
    // markup appended, as the caller held it to the text limit from the
    // text `basis` the storing view showed (measure), and the length it
    // found: it is kept for the text after the append when the storing
    // view appended to that very text and made one of that length, so that
    // the next append to a long note measures only what it adds.
    struct Measured {
        QString basis;
        TextLimit::Measure after;
        qsizetype length = 0;
    };
    NoteTextStore append(const QString &markup, const std::optional<Measured> &measured = std::nullopt);
    // The measure of `shown`, a text the storing view shows: the one kept
    // by the last append when `shown` is the very text it was kept for
    // (the same characters in memory, which the copy kept here keeps from
    // changing), else counted.
    TextLimit::Measure measure(const QString &shown) const;
    // Whether a view types on the note's empty last line, which an append
    // leaves last: the same for every view, so that all show one text.
    bool lastLineTyped() const;
    // Prepends the markup on lines of its own: the storing view makes the
    // edit as its own and asks for the store of its text at once, and the
    // others take it from that view as any edit, the same step in every
    // history. The store, for the caller to land, as append's.
    NoteTextStore prepend(const QString &markup);

private:
    // The view stores the note from now on; the one that stored it before
    // follows.
    void takeRole(OpenNoteView &view);

    qint64 m_noteId;
    QList<OpenNoteView *> m_views;
    // The text the last append left and its measure (append); null once
    // the note's text changed since, or when that append could not tell.
    QString m_measuredText;
    TextLimit::Measure m_measure;
    OpenNoteView *m_storing;
    QString m_text;
    bool m_bannerRaised = false;
    // Set while the views take a change from here: what they report then
    // is that change, not one of theirs.
    bool m_relaying = false;
    // Set while a view is asked to take a step, and once one took it.
    bool m_stepping = false;
    bool m_stepTaken = false;
};

} // namespace tessaly
