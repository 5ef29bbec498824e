/*
 * Finds the running program's local socket, connects to it and hands it one frame for a one-byte
 * answer. m_fd is the state the steps share, with -1 meaning not connected: connect() or adopt()
 * fills it, and deliver() needs it filled. A connection carries a single frame, since deliver()
 * closes the descriptor on success, and Status::failed comes only from fail(), which closes it
 * too.
 */
#include "LaunchSocket.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessaly {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view launchSocketName = "tessaly.socket";

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps the root folder: "/run//" becomes "/run", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string inFolder(const std::string &folder, std::string_view name)
{
    std::string path = withoutTrailingSlashes(folder);
    // Only the root still ends in a slash here. The folder must not be empty, since back() needs a
    // character.
    if (path.back() != '/')
        path += '/';
    return path.append(name);
}

// What is left of a deadline, for poll(): never negative, so never "forever".
int remainingMs(Clock::time_point deadline)
{
    // The cast drops fractions, so less than a millisecond left gives 0 and poll() only looks
    // without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for the events on the descriptor until the deadline; false when the
// deadline passed first or poll failed.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        // The time left is worked out afresh on each pass, so repeated signals can't stretch the
        // wait beyond the deadline.
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        // A hang-up or socket error also counts as ready; the caller's next send or recv then
        // reports it.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

LaunchSocket::LaunchSocket(std::string path) : m_path(std::move(path)) {}

// The descriptor should be non-blocking, as those from connect() are: deliver() relies on EAGAIN
// to keep its deadline.
LaunchSocket LaunchSocket::adopt(std::string path, int descriptor)
{
    LaunchSocket socket(std::move(path));
    socket.m_fd = descriptor;
    return socket;
}

// The source is left with -1, so its destructor can't close the descriptor that moved here.
LaunchSocket::LaunchSocket(LaunchSocket &&other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_error(std::move(other.m_error))
{
}

LaunchSocket::~LaunchSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int LaunchSocket::release() { return std::exchange(m_fd, -1); }

LaunchSocket::Status LaunchSocket::fail(std::string error)
{
    // The message arrives already built, so the close below can't disturb an errno that it was
    // made from.
    m_error = std::move(error);
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    return Status::failed;
}

std::string LaunchSocket::defaultPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return inFolder(runtime, launchSocketName);
    const char *temp = std::getenv("TMPDIR");
    const std::string tempFolder = temp && temp[0] == '/' ? temp : "/tmp";
    // The user id keeps users of a shared temporary folder apart: user 1000 gets
    // /tmp/tessaly-1000/tessaly.socket when TMPDIR is not set.
    return inFolder(inFolder(tempFolder, "tessaly-" + std::to_string(::geteuid())), launchSocketName);
}

bool LaunchSocket::isPrivateFolder(const std::string &path)
{
    struct stat info;
    // lstat() looks at a link itself, so a link fails the folder test. Mode 0700 leaves 0 under
    // the mask and passes; 0750 leaves 050 and fails.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

std::optional<uid_t> LaunchSocket::peerUserId(int descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

LaunchSocket::Status LaunchSocket::connect(int timeoutMs, uid_t trustedUser)
{
    // A repeated call starts over with a new socket instead of leaking the earlier one.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused as well, because the zeroed address must keep
    // one byte for the terminator.
    if (m_path.empty() || m_path.size() >= sizeof address.sun_path)
        return fail("Could not reach the running Tessaly: the socket path " + m_path + " is too long");
    std::memcpy(address.sun_path, m_path.data(), m_path.size());

    // Non-blocking makes a full queue show up as EAGAIN instead of a wait without limit;
    // close-on-exec keeps the descriptor out of programs started later.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return fail(std::string("Could not reach the running Tessaly: ") + std::strerror(errno));
    // A local connect never waits for the server; it fails with EAGAIN while
    // the server's queue of new connections is full, so that is tried again.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        // Nobody listening is an ordinary outcome, so it gets its own status and leaves error()
        // unchanged.
        if (error == ENOENT || error == ECONNREFUSED) {
            ::close(std::exchange(m_fd, -1));
            return Status::noServer;
        }
        // With a timeout of 0 the deadline has already been reached, so a full queue fails after
        // the first try.
        if (error != EAGAIN || Clock::now() >= deadline)
            return fail(std::string("Could not reach the running Tessaly: ") + std::strerror(error));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The folder is private, but the arguments name the user's files: make
    // sure the listener is the user's own program before sending them.
    if (peerUserId(m_fd) != trustedUser)
        return fail("The socket " + m_path + " is served by another user");
    return Status::done;
}

LaunchSocket::Status LaunchSocket::deliver(std::string_view frame, int timeoutMs)
{
    // One deadline covers both sending and the answer, so a slow send leaves less time for the
    // reply.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string silent = "The running Tessaly did not answer";
    const std::string refused = "The running Tessaly refused the launch";
    if (m_fd < 0)
        return fail("Not connected to the running Tessaly");
    while (!frame.empty()) {
        // Without MSG_NOSIGNAL, a server that has closed its end would kill this process with
        // SIGPIPE instead of giving an error.
        const ssize_t sent = ::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            // A send may take only part of the frame: if 4 of 10 bytes went, the next pass sends
            // the other 6.
            frame.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            if (!waitFor(m_fd, POLLOUT, deadline))
                return fail(silent);
            continue;
        }
        // The server went away, or dropped this launch.
        return fail(refused);
    }
    for (;;) {
        if (!waitFor(m_fd, POLLIN, deadline))
            return fail(silent);
        char answer = 0;
        const ssize_t read = ::recv(m_fd, &answer, 1, 0);
        if (read < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A read of 0 means the server closed without answering, which counts as a refusal just
        // like a wrong byte.
        if (read != 1 || answer != acknowledgement)
            return fail(refused);
        break;
    }
    ::close(std::exchange(m_fd, -1));
    return Status::done;
}

} // namespace tessaly
