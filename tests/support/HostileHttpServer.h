#pragma once

// An HTTP server on 127.0.0.1 with a thread of its own that answers one
// path the way a hostile or broken host would, for the bounds of a client:
// a body that never ends, written as fast as the connection takes it
// (chunked, or delimited by the close of the connection), a head that never
// ends (one status line without an end, or header lines without end), a
// chunk-size line without end, one chunk declaring 2^62 bytes, an answer
// sent one byte a second, silence, a body that stops short of its length,
// header lines without end whose names start as a status line does, and a proxy
// that refuses a tunnel with a body without end. Requests are matched by
// their target, so a proxy's are too: "host:port" for CONNECT, the whole
// URL for a plain request. Every other request gets its fixed answer and the connection
// closes. The server is not slowed by the test's event loop: a client that
// reads past its cap does so at full speed. It counts the bytes each such
// answer got out (the kernel's buffers of the connection included). An
// answer ends when the client goes away, or at a bound of the server's own
// so that a client without caps cannot exhaust the machine in a test.

#include <QByteArray>
#include <QHash>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace tessaly::test {

class HostileHttpServer {
public:
    enum class Flood {
        chunked,               // a chunked body of 64 KiB chunks without end
        closeDelimited,        // a body without a length, ended only by the close of the connection
        endlessStatusLine,     // "HTTP/1.1 200 " and then bytes without a line end
        endlessHeaderLines,    // a status line, then header lines of 1 KiB without end
        endlessChunkSize,      // a chunked head, then a chunk-size line of digits without end
        endlessChunkExtension, // a chunked head, then a chunk-size line "1;ext=" whose extension never ends
        hugeChunk,             // a chunked head, then one chunk declaring 2^62 bytes whose data never ends
        oneByteASecond,        // a complete answer of 1,000 bytes of body, sent one byte a second
        silence,               // the request is read and never answered
        shortOfItsLength,      // a head saying 1,000 bytes of body, one byte of it, then silence
        statusLikeLines,       // a status line, then header lines of 1 KiB named "HTTP/1.1-Filler" without end
        proxyRefusal,          // a 407 answer (to CONNECT) whose chunked body of 64 KiB chunks never ends
    };

    static constexpr qint64 floodBound = 512LL * 1024 * 1024;

    // `answers` maps a path (without query) to the whole answer, head and
    // body; a path not in it gets a 404. Requests for `floodedPath` get the
    // flood instead; an empty path floods nothing.
    HostileHttpServer(QByteArray floodedPath, Flood flood, QHash<QByteArray, QByteArray> answers)
        : m_floodedPath(std::move(floodedPath))
        , m_flood(flood)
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
    ~HostileHttpServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    HostileHttpServer(const HostileHttpServer &) = delete;
    HostileHttpServer &operator=(const HostileHttpServer &) = delete;

    bool listening() const { return m_port != 0; }
    // "http://127.0.0.1:PORT" without a path.
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // The most bytes one flooded answer got out to the client's side so far,
    // its first line or head not counted.
    qint64 mostFlooded() const { return m_mostFlooded; }
    // How many flooded answers have ended, the client gone or the bound reached.
    int floodsEnded() const { return m_floodsEnded; }
    // How many requests for the flooded path came.
    int floodsStarted() const { return m_floodsStarted; }

    // A complete answer that closes the connection.
    static QByteArray answer(int status, const QByteArray &body, const QByteArray &headers = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n" + headers + (headers.isEmpty() ? "" : "\r\n") + "\r\n" +
               body;
    }

    // `zeros` zero bytes compressed as one gzip member: about a thousandth of
    // their size. Made piece by piece, never holding the zeros; run-length
    // matching alone finds what the best compression would, several times
    // faster.
    static QByteArray gzipOfZeros(qint64 zeros)
    {
        z_stream stream{};
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_RLE) != Z_OK)
            return {};
        const QByteArray block(1024 * 1024, '\0');
        QByteArray out;
        char buffer[64 * 1024];
        qint64 left = zeros;
        int flush = Z_NO_FLUSH;
        do {
            if (stream.avail_in == 0 && left > 0) {
                const qint64 size = std::min<qint64>(left, block.size());
                stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
                stream.avail_in = uInt(size);
                left -= size;
            }
            flush = left == 0 && stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
                break;
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (!(flush == Z_FINISH && stream.avail_out != 0));
        deflateEnd(&stream);
        return out;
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

    // Holds the connection for a while without sending; false as soon as
    // the client closes it (or the server stops).
    bool hold(int socket, std::chrono::milliseconds time) const
    {
        const auto end = std::chrono::steady_clock::now() + time;
        char buffer[4096];
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd entry{socket, POLLIN, 0};
            const int result = ::poll(&entry, 1, 50);
            if (result < 0 || (result > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0))
                return false;
            if (result > 0 && ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
                return false;
        }
        return !m_stop;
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
        if (m_floodedPath.isEmpty() || path != m_floodedPath) {
            const QByteArray whole = m_answers.value(path, answer(404, "no page"));
            sendAll(socket, whole.constData(), whole.size());
            // Closed only once the client has read it: a reset would lose it.
            ::shutdown(socket, SHUT_WR);
            while (ready(socket, POLLIN) && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        ++m_floodsStarted;
        flood(socket);
        ++m_floodsEnded;
    }

    void counted(qint64 flooded)
    {
        if (flooded > m_mostFlooded)
            m_mostFlooded = flooded;
    }

    void flood(int socket)
    {
        const QByteArray chunkedHead("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray data(64 * 1024, 'x');
        QByteArray head;
        QByteArray piece = data;
        switch (m_flood) {
        case Flood::chunked:
            head = chunkedHead;
            piece = QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
            break;
        case Flood::closeDelimited:
            head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
            break;
        case Flood::endlessStatusLine:
            head = "HTTP/1.1 200 ";
            break;
        case Flood::endlessHeaderLines: {
            head = "HTTP/1.1 200 OK\r\n";
            const QByteArray line = "X-Filler: " + QByteArray(1024 - 12, 'x') + "\r\n";
            piece = line.repeated(64);
            break;
        }
        case Flood::statusLikeLines: {
            head = "HTTP/1.1 200 OK\r\n";
            const QByteArray line = "HTTP/1.1-Filler: " + QByteArray(1024 - 19, 'x') + "\r\n";
            piece = line.repeated(64);
            break;
        }
        case Flood::proxyRefusal:
            head = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n";
            piece = QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
            break;
        case Flood::endlessChunkSize:
            head = chunkedHead + "1";
            piece = QByteArray(data.size(), '0');
            break;
        case Flood::endlessChunkExtension:
            head = chunkedHead + "1;ext=";
            break;
        case Flood::hugeChunk:
            head = chunkedHead + "4000000000000000\r\n";
            break;
        case Flood::oneByteASecond: {
            const QByteArray whole = answer(200, QByteArray(1000, 'x'));
            for (qsizetype i = 0; i < whole.size(); ++i) {
                if (!sendAll(socket, whole.constData() + i, 1))
                    return;
                counted(i + 1);
                if (!hold(socket, std::chrono::seconds(1)))
                    return;
            }
            return;
        }
        case Flood::silence:
            while (hold(socket, std::chrono::seconds(1))) {
            }
            return;
        case Flood::shortOfItsLength: {
            const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{";
            if (sendAll(socket, start.constData(), start.size())) {
                counted(1);
                while (hold(socket, std::chrono::seconds(1))) {
                }
            }
            return;
        }
        }
        qint64 flooded = 0;
        if (sendAll(socket, head.constData(), head.size())) {
            while (flooded < floodBound && sendAll(socket, piece.constData(), piece.size())) {
                flooded += piece.size();
                counted(flooded);
            }
        }
    }

    const QByteArray m_floodedPath;
    const Flood m_flood;
    const QHash<QByteArray, QByteArray> m_answers;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_mostFlooded{0};
    std::atomic<int> m_floodsStarted{0};
    std::atomic<int> m_floodsEnded{0};
    std::thread m_thread;
};

} // namespace tessaly::test
