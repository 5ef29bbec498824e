#include "platform/LaunchSocket.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using tessaly::LaunchSocket;
using Status = LaunchSocket::Status;

namespace {

// Generous: a bound on a wait that should end at once.
constexpr int launchPatience = 30000;

// A listening socket at a path, served (or not) by a function on a thread.
class FakeServer {
public:
    explicit FakeServer(const std::string &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_fd, 4) == 0;
    }
    ~FakeServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    bool isListening() const { return m_listening; }

    // Accepts one peer, reads the frame it expects, then does what `then`
    // does with the peer (answers, closes, or nothing).
    void serveOne(size_t frameSize, std::function<void(int)> then)
    {
        m_thread = std::thread([this, frameSize, then = std::move(then)] {
            const int peer = ::accept(m_fd, nullptr, nullptr);
            std::string received(frameSize, '\0');
            size_t got = 0;
            while (got < frameSize) {
                const ssize_t n = ::read(peer, received.data() + got, frameSize - got);
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            m_received = received.substr(0, got);
            then(peer);
            ::close(peer);
        });
    }
    // What the peer sent; read once serveOne's thread is done.
    std::string received()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    int m_fd = -1;
    bool m_listening = false;
    std::thread m_thread;
    std::string m_received;
};

void answer(int peer, char byte) { ASSERT_EQ(::write(peer, &byte, 1), 1); }

TEST(LaunchSocket, DeliversAFrameAndTellsEveryWayItIsNotTaken)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("tessaly.socket").toStdString();
    const std::string frame("\0\0\0\2{}", 6);
    const std::string silent = "The running Tessaly did not answer";
    const std::string refused = "The running Tessaly refused the launch";
    struct Case {
        const char *name;
        std::function<void(int)> server;
        int timeoutMs;
        Status status;
        std::string error;
    };
    // The silent server waits for the launch to give up and close; the
    // launch's deadline is short only so that the case ends soon.
    const Case cases[] = {
        {"acknowledged", [](int peer) { answer(peer, LaunchSocket::acknowledgement); }, launchPatience, Status::done,
         {}},
        {"closed without an answer", [](int) {}, launchPatience, Status::failed, refused},
        {"another answer", [](int peer) { answer(peer, 'x'); }, launchPatience, Status::failed, refused},
        {"silent", [](int peer) { char byte; (void)::read(peer, &byte, 1); }, 50, Status::failed, silent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        FakeServer server(path);
        ASSERT_TRUE(server.isListening());
        server.serveOne(frame.size(), c.server);
        LaunchSocket socket(path);
        ASSERT_EQ(socket.connect(launchPatience, ::geteuid()), Status::done) << socket.error();
        EXPECT_EQ(socket.deliver(frame, c.timeoutMs), c.status);
        EXPECT_EQ(socket.error(), c.error);
        EXPECT_EQ(socket.descriptor(), -1) << "the socket stays open";
        EXPECT_EQ(server.received(), frame);
    }
}

TEST(LaunchSocket, ConnectsOnlyToALiveServerOfTheTrustedUser)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("tessaly.socket").toStdString();

    // Nothing there, a socket nobody listens on, a plain file: no server.
    LaunchSocket missing(path);
    EXPECT_EQ(missing.connect(launchPatience, ::geteuid()), Status::noServer);
    {
        FakeServer closed(path);
        ASSERT_TRUE(closed.isListening());
    }
    LaunchSocket stale(path);
    EXPECT_EQ(stale.connect(launchPatience, ::geteuid()), Status::noServer);
    ::unlink(path.c_str());
    ASSERT_EQ(::close(::creat(path.c_str(), 0600)), 0);
    LaunchSocket plain(path);
    EXPECT_EQ(plain.connect(launchPatience, ::geteuid()), Status::noServer);
    ::unlink(path.c_str());

    FakeServer server(path);
    ASSERT_TRUE(server.isListening());
    LaunchSocket stranger(path);
    EXPECT_EQ(stranger.connect(launchPatience, ::geteuid() + 1), Status::failed);
    EXPECT_EQ(stranger.error(), "The socket " + path + " is served by another user");
    EXPECT_EQ(stranger.descriptor(), -1);
    LaunchSocket own(path);
    EXPECT_EQ(own.connect(launchPatience, ::geteuid()), Status::done) << own.error();
    EXPECT_EQ(LaunchSocket::peerUserId(own.descriptor()), ::geteuid());

    // A path the kernel cannot take is refused before any connect.
    LaunchSocket tooLong("/" + std::string(200, 'x') + "/tessaly.socket");
    EXPECT_EQ(tooLong.connect(launchPatience, ::geteuid()), Status::failed);
    EXPECT_NE(tooLong.error().find("is too long"), std::string::npos) << tooLong.error();
}

} // namespace
