#pragma once

#include "NoteStoreGate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;

// The store of a shown note's text that an append or a prepend asks of the
// note's storing view (OpenNoteView::askTextStore): the row's text alone,
// its items and its file following as after typing.
//
// The view asks for it on the main thread, which numbers it at the note's
// gate (NoteStoreGate) after every store asked before and leaves the text
// there, one text for however many stores wait; whoever added the
// text lands it (land), on its own thread: the main thread for quick
// capture and links, the bus's own thread for the bus, so that a long
// note's row write, and the write-ahead log's copy into the database that
// may follow it, never hold up the window while a sender sends call after
// call. The view hears how it went on the main thread (`told`, while the
// view lives), once it landed or failed, and takes it as any store of its
// text: the row holds it, or the store is tried again.
//
// A store that finds a newer one asked for at the gate lands nothing: that
// one's text holds this one's (every view of a note shows one text), and
// land waits for it to land or fail instead, at most longestWait (the views
// go on storing their text as after typing). Nobody waits for a store never
// landed: the text is stored by the view's next store, as typing is.
//
// Copies share one store, which lands once.
class NoteTextStore {
public:
    enum class Result {
        // The row holds the text, or a newer one of the note.
        stored,
        // The store failed, or none landed in time: the views hold the
        // text, and the storing one stores it as it stores typing.
        notStored,
    };
    struct Landed {
        // The ticket it was asked for under, and the text it wrote or
        // failed to write.
        NoteStoreGate::Ticket ticket = 0;
        QString text;
        // The row's title as stored; none when the note had no row.
        std::optional<QString> title;
        // Why the store failed (DatabaseError's description).
        std::optional<QString> error;
    };
    using Told = std::function<void(const Landed &)>;

    static constexpr std::chrono::milliseconds longestWait{10000};

    // Nothing left to land: the view stored the text itself (`stored`), or
    // failed to.
    static NoteTextStore done(bool stored);
    // Asks `gate` for the store of `text` as the row's text of note
    // `noteId` (NoteStoreGate::offer: the gate keeps the text, not this
    // object); `told` runs on the main thread while `view` lives. Main
    // thread.
    NoteTextStore(AppDatabase &database, std::shared_ptr<NoteStoreGate> gate, const QString &text, qint64 noteId,
                  QObject *view, Told told);


    // Lands the store on the calling thread, the first time it is called,
    // and answers how it went; later calls answer the same. Any thread.
    Result land();

private:
    struct State;
    explicit NoteTextStore(std::shared_ptr<State> state);
    // Tells the view, on the main thread.
    static void tell(const State &state, Landed landed);

    std::shared_ptr<State> m_state;
};

} // namespace tessaly
