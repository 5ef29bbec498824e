#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace tessaly {

// The order in which the stores of one note's text reach its row, whichever
// window's editor makes them and on whichever thread. Each store is asked
// for on the main thread when its text is taken (ask), which numbers it;
// the store itself, later and maybe on a worker's thread, lands only while
// no store was asked for after it, and holds the gate from that look to its
// last write. So a store asked for after another one never lands before
// it, and an older one that has not begun to land never lands after it:
// a store asked for later, even after the older one's look, waits at the
// gate until the older one is written, then writes over it.
//
// A skipped store is no loss: the store asked for after it takes a text at
// least as new (every view of the note shows one text).
//
// The gate also keeps which text landed last through it, and when it was
// asked for, so that a row delivered later with that text is known for the
// note's own store, whichever editor made it and however many texts ago
// that editor saw it (landedSince).
//
// It tells, to whoever waits on another thread, when a store asked for at
// a given point or after it has landed or failed (waitForLanding): the
// caller that added text to a shown note (the bus) hears of it once the row
// holds it, without the window's thread landing it.
//
// ask() never waits; the stores wait for each other only.
class NoteStoreGate {
public:
    using Ticket = quint64;
    enum class Landing {
        // A store asked for under the ticket or after it landed.
        landed,
        // One of them threw, none having landed since.
        failed,
        // Neither before the wait ran out.
        waiting,
    };

    // A store asked for now, newer than every one asked before; a text
    // offered before (offer) is dropped. Main thread.
    Ticket ask();
    // The same, with the text the store is to land, which the gate keeps
    // until it lands or a newer store is asked for: however many stores
    // are asked for before one lands (a sender's pipelined appends), one
    // text waits at the gate, not one for each. Main thread.
    Ticket offer(const QString &text);
    // Runs `store` with the offered text of `ticket`, holding the gate,
    // when no store was asked for after it; false, and nothing run,
    // otherwise. What `store` throws passes on. Any thread.
    bool landOffered(Ticket ticket, const std::function<void(const QString &text)> &store);
    // Runs `store` of `text` holding the gate when no store was asked for
    // after `ticket`; false, and nothing run, otherwise. What `store`
    // throws passes on (and the text counts as not landed). Any thread.
    bool storeIfNewest(Ticket ticket, const QString &text, const std::function<void()> &store);
    // Asks for a store of `text` and runs it at once, holding the gate: the
    // synchronous stores of the main thread (flush, reload). Main thread.
    void storeNow(const QString &text, const std::function<void()> &store);
    // The newest store asked for so far (0: none). Main thread.
    Ticket newest() const { return m_newest; }
    // Whether the last store through the gate wrote `text` and was asked
    // for after `ticket`. Any thread.
    bool landedSince(Ticket ticket, const QString &text) const;
    // Whether the last store through the gate is the one asked for under
    // `ticket`. Any thread.
    bool isLastLanded(Ticket ticket) const;
    // Waits at most `patience` for a store asked for under `ticket` or
    // after it to land or throw. Any thread but one landing such a store.
    Landing waitForLanding(Ticket ticket, std::chrono::milliseconds patience) const;
    // Runs `change` holding the gate without asking for a store: a change
    // of the row read whole and written back (its title), which must not
    // come between a store's look and its write, and which stores no text
    // of its own. Main thread.
    void hold(const std::function<void()> &change);

private:
    // Never 0, which stands for no store landed yet.
    static quint64 fingerprint(const QString &text);
    void land(Ticket ticket, const QString &text, const std::function<void()> &store);

    std::mutex m_mutex;
    std::atomic<Ticket> m_newest{0};
    // The text offered with the newest store asked for, if any.
    std::mutex m_offeredMutex;
    Ticket m_offeredTicket = 0;
    std::optional<QString> m_offered;
    // The last store that landed: its ticket and its text's fingerprint,
    // read together; and the newest store that threw. Tickets only grow
    // from one landing to the next: a store lands only as the newest asked.
    mutable std::mutex m_landedMutex;
    mutable std::condition_variable m_landing;
    Ticket m_landedTicket = 0;
    quint64 m_landed = 0;
    Ticket m_failedTicket = 0;
};

} // namespace tessaly
