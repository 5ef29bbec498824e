/*
 * Saves one note's text to its row at most once and keeps the outcome in a mutex-guarded State
 * that copies share. The constructor leaves the text at the gate and keeps a ticket; land redeems
 * it, saves the text and hands the outcome to tell, which reports on the main thread. If the gate
 * runs nothing for the ticket, land waits for a newer landing and tells nothing.
 */
#include "NoteTextStore.h"

#include "database/DatabaseError.h"
#include "storage/AppDatabase.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <utility>

namespace tessaly {

struct NoteTextStore::State {
    AppDatabase *database = nullptr;
    std::shared_ptr<NoteStoreGate> gate;
    NoteStoreGate::Ticket ticket = 0;
    qint64 noteId = 0;
    // Made on the main thread, and only read there.
    QPointer<QObject> view;
    Told told;
    std::mutex mutex;
    // Once landed (or done).
    std::optional<Result> result;
};

NoteTextStore::NoteTextStore(std::shared_ptr<State> state) : m_state(std::move(state)) {}

NoteTextStore NoteTextStore::done(bool stored)
{
    auto state = std::make_shared<State>();
    // With the result already set, land returns before it reaches the gate and database, both null
    // here.
    state->result = stored ? Result::stored : Result::notStored;
    return NoteTextStore(std::move(state));
}

NoteTextStore::NoteTextStore(AppDatabase &database, std::shared_ptr<NoteStoreGate> gate, const QString &text,
                             qint64 noteId, QObject *view, Told told)
    : m_state(std::make_shared<State>())
{
    m_state->database = &database;
    // Must precede the move of gate below.
    m_state->ticket = gate->offer(text);
    m_state->gate = std::move(gate);
    m_state->noteId = noteId;
    m_state->view = view;
    m_state->told = std::move(told);
}

NoteTextStore::Result NoteTextStore::land()
{
    State &state = *m_state;
    // Held through the save and the wait, so a concurrent caller blocks until the result is set.
    std::lock_guard lock(state.mutex);
    if (state.result)
        return *state.result;
    {
        Landed landed;
        landed.ticket = state.ticket;
        bool ran = false;
        try {
            ran = state.gate->landOffered(state.ticket, [&](const QString &text) {
                landed.text = text;
                if (const std::optional<Note> row = state.database->saveNoteText(state.noteId, text, nullptr))
                    landed.title = row->title;
            });
        } catch (const DatabaseError &error) {
            landed.error = error.description();
        }
        // A throwing save leaves ran false, so the error is tested too; otherwise a failure would
        // go on to wait for a newer store.
        if (ran || landed.error) {
            state.result = landed.error ? Result::notStored : Result::stored;
            tell(state, std::move(landed));
            return *state.result;
        }
    }
    // A newer store was asked for: its text holds this one.
    state.result = state.gate->waitForLanding(state.ticket, longestWait) == NoteStoreGate::Landing::landed
        ? Result::stored
        : Result::notStored;
    return *state.result;
}

void NoteTextStore::tell(const State &state, Landed landed)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The view may be destroyed before the queued call runs, so its QPointer is tested inside
        // it.
        QMetaObject::invokeMethod(
            app,
            [view = state.view, told = state.told, landed = std::move(landed)] {
                if (view)
                    told(landed);
            },
            Qt::QueuedConnection);
    } else if (state.view) {
        state.told(landed);
    }
}

} // namespace tessaly
