/*
 * Numbers the stores of a note's text and runs them one at a time under m_mutex. storeIfNewest and
 * landOffered first check that their ticket is still the newest; storeNow takes a new ticket and
 * runs regardless. All three go through land, which publishes the outcome under m_landedMutex and
 * wakes waitForLanding.
 */
#include "NoteStoreGate.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace tessaly {

quint64 NoteStoreGate::fingerprint(const QString &text)
{
    // Setting the lowest bit rules out 0, at the price that hashes 6 and 7 both give 7.
    return quint64(qHash(text, size_t(0x9e3779b97f4a7c15ULL))) | 1;
}

void NoteStoreGate::land(Ticket ticket, const QString &text, const std::function<void()> &store)
{
    try {
        store();
    } catch (...) {
        {
            // The last landed ticket and fingerprint stay as they were, since this text did not
            // land.
            std::lock_guard lock(m_landedMutex);
            m_failedTicket = std::max(m_failedTicket, ticket);
        }
        m_landing.notify_all();
        throw;
    }
    const quint64 landed = fingerprint(text);
    {
        std::lock_guard lock(m_landedMutex);
        m_landedTicket = ticket;
        m_landed = landed;
    }
    m_landing.notify_all();
}

bool NoteStoreGate::isLastLanded(Ticket ticket) const
{
    std::lock_guard lock(m_landedMutex);
    return m_landedTicket == ticket;
}

NoteStoreGate::Landing NoteStoreGate::waitForLanding(Ticket ticket, std::chrono::milliseconds patience) const
{
    std::unique_lock lock(m_landedMutex);
    Landing landing = Landing::waiting;
    // The condition is tested before the first wait, so a past outcome returns at once. With 6
    // landed and 7 failed, asking for 6 gives landed, 7 gives failed, and 8 waits.
    m_landing.wait_for(lock, patience, [&] {
        // A failure older than the last landing is one that landing made
        // good.
        if (m_landedTicket >= ticket)
            landing = Landing::landed;
        else if (m_failedTicket >= ticket)
            landing = Landing::failed;
        return landing != Landing::waiting;
    });
    return landing;
}

bool NoteStoreGate::landedSince(Ticket ticket, const QString &text) const
{
    const quint64 asked = fingerprint(text);
    std::lock_guard lock(m_landedMutex);
    return m_landedTicket > ticket && m_landed == asked;
}

NoteStoreGate::Ticket NoteStoreGate::ask()
{
    const Ticket ticket = ++m_newest;
    // Freed once the lock is given back.
    std::optional<QString> dropped;
    {
        std::lock_guard lock(m_offeredMutex);
        dropped = std::exchange(m_offered, std::nullopt);
    }
    return ticket;
}

NoteStoreGate::Ticket NoteStoreGate::offer(const QString &text)
{
    const Ticket ticket = ask();
    std::lock_guard lock(m_offeredMutex);
    m_offeredTicket = ticket;
    m_offered = text;
    return ticket;
}

bool NoteStoreGate::landOffered(Ticket ticket, const std::function<void(const QString &text)> &store)
{
    // Not newest: given up before waiting for the gate.
    if (ticket != m_newest)
        return false;
    std::lock_guard lock(m_mutex);
    QString text;
    {
        std::lock_guard offered(m_offeredMutex);
        // Looked at again, since a newer store may have been asked for while this one waited at
        // the gate.
        if (ticket != m_newest || m_offeredTicket != ticket || !m_offered)
            return false;
        // Taken out before the store runs, so a store that throws cannot be retried under the same
        // ticket.
        text = *std::exchange(m_offered, std::nullopt);
    }
    land(ticket, text, [&] { store(text); });
    return true;
}

bool NoteStoreGate::storeIfNewest(Ticket ticket, const QString &text, const std::function<void()> &store)
{
    std::lock_guard lock(m_mutex);
    // Looked at under the gate: a store asked for from now on lands after
    // this one, waiting for the gate.
    if (ticket != m_newest)
        return false;
    land(ticket, text, store);
    return true;
}

void NoteStoreGate::storeNow(const QString &text, const std::function<void()> &store)
{
    const Ticket ticket = ask();
    std::lock_guard lock(m_mutex);
    land(ticket, text, store);
}

void NoteStoreGate::hold(const std::function<void()> &change)
{
    // The mutex is not recursive: `change` must not store through this gate, or it would deadlock.
    std::lock_guard lock(m_mutex);
    change();
}

} // namespace tessaly
