/*
 * Turns termination signals into ordinary work for the event loop: onSignal() writes to a pipe,
 * and the socket notifier wakes readPipe(), which quits. The pipe and the saved actions are shared
 * by the whole process, and an open read end marks them as taken. The pipe has to exist before the
 * handlers are installed, and the handlers have to be gone before it is closed.
 */
#include "QuitSignals.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace tessaly {

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler, which may touch nothing else.
int pipeEnds[2] = {-1, -1};
struct sigaction previousActions[quitSignals.size()];

void onSignal(int signal)
{
    // The handler can interrupt code that is about to check errno, and write() may change it.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to quit; losing this one is fine.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

void closePipe()
{
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject *parent)
    : QObject(parent), m_quit(quit ? std::move(quit) : std::function<void()>(&QCoreApplication::quit))
{
    // Returning here leaves m_active false, so the destructor does not close a pipe that another
    // instance owns. O_NONBLOCK keeps the handler from waiting on a full pipe and lets the loop in
    // readPipe() end on an empty one.
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        if (::sigaction(quitSignals[i], &action, &previousActions[i]) != 0) {
            // Puts back only what was replaced: if the third call fails, i is 2 and entries 1 and
            // 0 are restored.
            while (i-- > 0)
                ::sigaction(quitSignals[i], &previousActions[i], nullptr);
            delete m_notifier;
            m_notifier = nullptr;
            closePipe();
            return;
        }
    }
    m_active = true;
}

QuitSignals::~QuitSignals()
{
    if (!m_active)
        return;
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &previousActions[i], nullptr);
    delete m_notifier;
    closePipe();
}

void QuitSignals::readPipe()
{
    unsigned char number = 0;
    bool received = false;
    // Drains the pipe, so several waiting signals lead to one quit, reported with the number read
    // last.
    while (::read(pipeEnds[0], &number, 1) == 1)
        received = true;
    if (!received)
        return;
    qCInfo(log::dockReopen, "Quitting on signal %d", int(number));
    Q_EMIT quitRequested(int(number));
    m_quit();
}

} // namespace tessaly

#include "moc_QuitSignals.cpp"
