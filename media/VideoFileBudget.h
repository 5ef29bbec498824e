#pragma once

#include <QPointer>
#include <QObject>

#include <deque>
#include <functional>
#include <map>

namespace tessaly {

// The temporary space every web video's file may take together, bounded as
// each one is by its own cap: a note showing ten large web videos must not
// fill the temporary folder (on a tmpfs that is memory). A fetch holds its
// cap while it loads (its size is not known before it ends) and only its
// file's size once loaded; a fetch that does not fit waits its turn, in the
// order asked, until others let go.
//
// Each ask's states, kept here alone:
//
//   ask()       -> held     when its bytes fit now and no earlier ask waits
//                              (ask returns true; granted is not called)
//               -> waiting  else (ask returns false)
//   waiting     -> held     when releases make room for it, first come
//                              first served: granted runs from the event
//                              loop, unless its context has gone
//   held        -> held     shrink(): the held bytes become fewer
//   any         -> gone     release(): its bytes free, waiting asks move
//
// Main thread only.
class VideoFileBudget {
public:
    using Ticket = quint64;

    // The program's: twice one video's cap of 512 MiB.
    static constexpr qint64 programTotalBytes = 1024LL * 1024 * 1024;

    explicit VideoFileBudget(qint64 totalBytes);

    // The one every web video of the program shares.
    static VideoFileBudget &program();

    // Asks for `bytes` (at most the total). True when they are held at
    // once; else `granted` runs on `context`'s thread when they are, never
    // after `context` has gone.
    bool ask(Ticket ticket, qint64 bytes, QObject *context, std::function<void()> granted);
    // A new ticket, never given before.
    Ticket newTicket() { return ++m_lastTicket; }
    void shrink(Ticket ticket, qint64 bytes);
    // Lets go of what the ticket holds, or withdraws its wait.
    void release(Ticket ticket);

    qint64 heldBytes() const { return m_heldBytes; }

private:
    struct Waiting {
        Ticket ticket;
        qint64 bytes;
        QPointer<QObject> context;
        std::function<void()> granted;
    };
    void grantWaiting();

    qint64 m_totalBytes;
    qint64 m_heldBytes = 0;
    Ticket m_lastTicket = 0;
    std::map<Ticket, qint64> m_held;
    std::deque<Waiting> m_waiting;
};

} // namespace tessaly
