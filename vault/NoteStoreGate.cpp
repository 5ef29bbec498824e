#include "NoteStoreGate.h"

namespace tessaly {

bool NoteStoreGate::storeIfNewest(Ticket ticket, const std::function<void()> &store)
{
    std::lock_guard lock(m_mutex);
    // Looked at under the gate: a store asked for from now on lands after
    // this one, waiting for the gate.
    if (ticket != m_newest)
        return false;
    store();
    return true;
}

void NoteStoreGate::storeNow(const std::function<void()> &store)
{
    ask();
    std::lock_guard lock(m_mutex);
    store();
}

void NoteStoreGate::hold(const std::function<void()> &change)
{
    std::lock_guard lock(m_mutex);
    change();
}

} // namespace tessaly
