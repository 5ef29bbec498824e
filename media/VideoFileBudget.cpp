/*
 * Shares a fixed number of bytes among tickets. ask() either books the bytes at once or queues the
 * request; shrink() and release() give bytes back and then let grantWaiting() serve the queue from
 * its front. m_heldBytes is kept equal to the sum of the values in m_held, so both change
 * together.
 */
#include "VideoFileBudget.h"

#include <QMetaObject>

#include <algorithm>

namespace tessaly {

VideoFileBudget::VideoFileBudget(qint64 totalBytes) : m_totalBytes(totalBytes) {}

VideoFileBudget &VideoFileBudget::program()
{
    static VideoFileBudget budget(programTotalBytes);
    return budget;
}

bool VideoFileBudget::ask(Ticket ticket, qint64 bytes, QObject *context, std::function<void()> granted)
{
    // A request above the total could never be granted and would block the queue behind it.
    bytes = std::clamp<qint64>(bytes, 0, m_totalBytes);
    // A small request does not overtake a waiting one. With a total of 1024 MiB and two tickets
    // holding 512 each, a third waits, and so does whatever is asked after it.
    if (m_waiting.empty() && m_heldBytes + bytes <= m_totalBytes) {
        m_held[ticket] = bytes;
        m_heldBytes += bytes;
        return true;
    }
    m_waiting.push_back({ticket, bytes, context, std::move(granted)});
    return false;
}

void VideoFileBudget::shrink(Ticket ticket, qint64 bytes)
{
    const auto held = m_held.find(ticket);
    if (held == m_held.end() || bytes >= held->second)
        return;
    m_heldBytes -= held->second - std::max<qint64>(bytes, 0);
    held->second = std::max<qint64>(bytes, 0);
    grantWaiting();
}

void VideoFileBudget::release(Ticket ticket)
{
    if (const auto held = m_held.find(ticket); held != m_held.end()) {
        m_heldBytes -= held->second;
        m_held.erase(held);
    }
    // The ticket may be waiting rather than holding; withdrawing it can also unblock those behind
    // it.
    std::erase_if(m_waiting, [ticket](const Waiting &waiting) { return waiting.ticket == ticket; });
    grantWaiting();
}

void VideoFileBudget::grantWaiting()
{
    while (!m_waiting.empty()) {
        Waiting &first = m_waiting.front();
        if (!first.context) {
            m_waiting.pop_front();
            continue;
        }
        // Stops at the first that does not fit, even if a later one would, so that large requests
        // are not starved.
        if (m_heldBytes + first.bytes > m_totalBytes)
            return;
        // Booked before the callback runs, so the room cannot be given twice meanwhile.
        m_held[first.ticket] = first.bytes;
        m_heldBytes += first.bytes;
        // From the event loop: the caller letting go may be in the middle
        // of its own destruction.
        QMetaObject::invokeMethod(first.context.data(), std::move(first.granted), Qt::QueuedConnection);
        m_waiting.pop_front();
    }
}

} // namespace tessaly
