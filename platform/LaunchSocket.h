#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tessaly {

// A later launch's end of the socket the running program listens on: where
// that socket is, connecting to it, checking who serves it, sending one
// frame and waiting for the one-byte answer. Plain POSIX and the standard
// library, without Qt, so that the tessaly launcher can find out whether a
// program runs before it loads any of Qt; SingleInstance uses the same code
// for its own hand-over and for the socket's path.
//
// Paths are bytes in the file system's encoding. Every wait has a deadline.
class LaunchSocket {
public:
    enum class Status {
        // connect: connected to a server of the trusted user;
        // deliver: the server took the frame.
        done,
        // connect only: nothing listens at the path (no file, a stale socket
        // or some other file).
        noServer,
        // error() says why.
        failed,
    };

    explicit LaunchSocket(std::string path);
    // Takes over a descriptor connected by another LaunchSocket.
    static LaunchSocket adopt(std::string path, int descriptor);
    ~LaunchSocket();
    LaunchSocket(LaunchSocket &&other) noexcept;
    LaunchSocket &operator=(LaunchSocket &&) = delete;
    LaunchSocket(const LaunchSocket &) = delete;
    LaunchSocket &operator=(const LaunchSocket &) = delete;

    // Connects, waiting up to timeoutMs while a busy server's queue is full
    // (0: not at all), and makes sure the server runs as trustedUser.
    Status connect(int timeoutMs, uid_t trustedUser);
    // Sends a whole frame and waits up to timeoutMs for the acknowledgement.
    Status deliver(std::string_view frame, int timeoutMs);

    const std::string &path() const { return m_path; }
    int descriptor() const { return m_fd; }
    // Hands the descriptor to the caller, who closes it.
    int release();
    const std::string &error() const { return m_error; }

    // $XDG_RUNTIME_DIR/tessaly.socket when that folder is private to this
    // user, else tessaly.socket in the folder "tessaly-<uid>" of the
    // temporary folder ($TMPDIR when it is an absolute path, else /tmp),
    // which the server creates private.
    static std::string defaultPath();
    // A folder only this user can enter: a real folder (not a link), owned by
    // the effective user, with no rights for group or others.
    static bool isPrivateFolder(const std::string &path);
    // The user on the other end of a connected local socket, from the
    // kernel's peer credentials; none when the descriptor is no such socket.
    static std::optional<uid_t> peerUserId(int descriptor);

    // How long a later launch waits to connect and for the answer: generous,
    // since the running program may be busy for a moment.
    static constexpr int answerTimeoutMs = 15000;
    // The byte a server answers with once it has taken a frame.
    static constexpr char acknowledgement = '\x06';

private:
    Status fail(std::string error);

    std::string m_path;
    int m_fd = -1;
    std::string m_error;
};

} // namespace tessaly
