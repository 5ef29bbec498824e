#pragma once

// An HTTP server on 127.0.0.1 with a thread of its own, for the caps of a
// client against a sender that is faster than the client: requests for one
// path get a body that never ends, written as fast as the connection takes
// it, chunked or delimited by the close of the connection; every other
// request gets its fixed answer and the connection closes. The server is
// not slowed by the test's event loop: a client that reads past its cap
// does so at full speed. It counts the bytes of body each flood got out
// (the kernel's buffers of the connection included). A flood ends when the
// client goes away, or at a bound of the server's own so that a client
// without caps cannot exhaust the machine in a test.

#include <QByteArray>
#include <QHash>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tessaly::test {

class FastHttpServer {
public:
    enum class Framing { chunked, closeDelimited };

    static constexpr qint64 floodBound = 512LL * 1024 * 1024;

    // `answers` maps a path (without query) to the whole answer, head and
    // body; a path not in it gets a 404.
    FastHttpServer(QByteArray floodedPath, Framing framing, QHash<QByteArray, QByteArray> answers)
        : m_floodedPath(std::move(floodedPath))
        , m_framing(framing)
        , m_answers(std::move(answers))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FastHttpServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    FastHttpServer(const FastHttpServer &) = delete;
    FastHttpServer &operator=(const FastHttpServer &) = delete;

    bool listening() const { return m_port != 0; }
    // "http://127.0.0.1:PORT" without a path.
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // The most body bytes one flood got out to the client's side so far.
    qint64 mostFlooded() const { return m_mostFlooded; }
    // How many floods have ended, the client gone or the bound reached.
    int floodsEnded() const { return m_floodsEnded; }

    // A complete answer that closes the connection.
    static QByteArray answer(int status, const QByteArray &body, const QByteArray &headers = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n" + headers + (headers.isEmpty() ? "" : "\r\n") + "\r\n" +
               body;
    }

private:
    // Waits until the socket can be read (or written); false when the
    // server stops or the socket fails first.
    bool ready(int socket, short events) const
    {
        while (!m_stop) {
            pollfd entry{socket, events, 0};
            const int result = ::poll(&entry, 1, 50);
            if (result > 0)
                return (entry.revents & (POLLERR | POLLNVAL)) == 0 || (entry.revents & events) != 0;
            if (result < 0)
                return false;
        }
        return false;
    }

    bool sendAll(int socket, const char *data, qint64 size) const
    {
        while (size > 0) {
            if (!ready(socket, POLLOUT))
                return false;
            const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            size -= sent;
        }
        return true;
    }

    void run()
    {
        while (!m_stop) {
            if (!ready(m_listener, POLLIN))
                return;
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            serve(socket);
            ::close(socket);
        }
    }

    void serve(int socket)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            if (!ready(socket, POLLIN))
                return;
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, got);
        }
        const QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        if (path != m_floodedPath) {
            const QByteArray whole = m_answers.value(path, answer(404, "no page"));
            sendAll(socket, whole.constData(), whole.size());
            // Closed only once the client has read it: a reset would lose it.
            ::shutdown(socket, SHUT_WR);
            while (ready(socket, POLLIN) && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        flood(socket);
    }

    void flood(int socket)
    {
        const QByteArray head = m_framing == Framing::chunked
                                    ? QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                                    : QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        const QByteArray data(64 * 1024, 'x');
        const QByteArray piece = m_framing == Framing::chunked
                                     ? QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"
                                     : data;
        qint64 flooded = 0;
        if (sendAll(socket, head.constData(), head.size())) {
            while (flooded < floodBound && sendAll(socket, piece.constData(), piece.size())) {
                flooded += data.size();
                if (flooded > m_mostFlooded)
                    m_mostFlooded = flooded;
            }
        }
        ++m_floodsEnded;
    }

    const QByteArray m_floodedPath;
    const Framing m_framing;
    const QHash<QByteArray, QByteArray> m_answers;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_mostFlooded{0};
    std::atomic<int> m_floodsEnded{0};
    std::thread m_thread;
};

} // namespace tessaly::test
