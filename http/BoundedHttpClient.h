#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessaly {

// HTTP/1.1 GET requests whose answers are bounded as they are read, head
// and framing included, for a host or a proxy that may send without end: a
// head past `maximumHeadSize` (its count starts again only after a head's
// blank line; one line past libcurl's own bound of 100 KiB ends it sooner),
// a body past the caller's cap (after any content coding the host applied
// unasked is undone), chunk framing past `maximumFramingSize`, and a request
// past its deadline each end the request and close its connection at once.
// Qt's network access reads a head and a chunk-size line whole before
// anything of ours can look at them, and goes on reading after an abort;
// libcurl hands every line and every piece over as it comes.
//
// Redirects are followed by this client, not by libcurl: a 301, 302, 303,
// 307, 308 or 300 naming a Location ends its hop at its head's blank line
// (its body never read) and the next hop is asked for only if RedirectPolicy
// allows it, so that a chain that has reached https never goes back to
// http, whatever its statuses; any other status is the answer, never a
// hop. At most 50 hops, as Qt's network access follows them. Each hop
// allows only its own scheme and goes through the proxy Qt's proxy settings
// name for its URL. A redirect's head is not the answer: the length it names
// is not held against the cap. The answer is asked for as it is
// ("Accept-Encoding: identity"). A proxy's answer to CONNECT is read under
// the same head bound and deadline; one that refuses the tunnel ends the
// request at its blank line, its body never read (libcurl would read it
// whole, one byte a call, to try again on the same connection; credentials,
// when Qt names any, went with the first CONNECT already).
//
// No request runs on the caller's thread, and nothing of a request's end
// waits on it. One engine for the program drives every client's transfers
// on a thread of its own, through one libcurl multi handle: connecting, the
// TLS handshake, reading a head and undoing a content coding up to the cap
// all take that thread, not the window's. Only the answer comes back,
// queued to the caller's thread. The engine runs at most
// `transfersAtOnce` transfers, over at most as many connections, and starts
// one only while the body caps of those running stay within
// `bytesInFlight` (one always runs, whatever its cap; an answer written to
// a file holds no body in memory): the others wait in its queue, their
// deadlines running from their start. Cookies a host sets go with the later
// requests of this client, and only of this client.
//
// libcurl is loaded when the first request starts, not with the program:
// most sessions never ask for anything. A system without it, or whose
// libcurl will not start, answers every request with an error saying so
// (Result::failure), and says so in the log.
//
// Every request ends exactly once, with its callback, on the thread the
// client was made on; when the client is destroyed first, its callbacks
// never run and the destructor returns at once: the engine ends the
// client's transfers, their connections closed, on its own thread at its
// next turn (a transfer in the middle of a callback ends at libcurl's next
// one). When the application object goes, the engine ends every transfer
// and its thread, waiting for it a second at most. Limits and failure kinds
// are decided in one place, when a transfer ends (finish()).
class BoundedHttpClient : public QObject {
    Q_OBJECT
public:
    // The most bytes of one answer's head, its status line and header lines.
    static constexpr qint64 maximumHeadSize = 64 * 1024;
    // The most bytes of chunk framing (size lines, their extensions, the
    // trailer) and of the bodies of redirects an answer may add to its body.
    static constexpr qint64 maximumFramingSize = 64 * 1024;
    // As Qt's network access follows them.
    static constexpr long maximumRedirects = 50;
    // As Qt's network access opens them; more requests wait for a connection.
    static constexpr long connectionsPerHost = 6;
    // The most transfers running at once, of every client; the others wait.
    static constexpr int transfersAtOnce = 8;
    // The most body bytes the running transfers may hold in memory, by the
    // caps they were given.
    static constexpr qint64 bytesInFlight = 256LL * 1024 * 1024;

    // Both given by the caller: there is no cap that suits every answer.
    // A deadline of zero or less ends the request at once rather than never.
    struct Limits {
        Limits(qint64 bodyCap, std::chrono::milliseconds deadlineAfter)
            : body(std::max<qint64>(bodyCap, 0))
            , deadline(std::max(deadlineAfter, std::chrono::milliseconds(1)))
        {
        }
        qint64 body; // the most bytes of the final answer's body
        std::chrono::milliseconds deadline;
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Result {
        // The status of the final answer; none when no complete answer came.
        std::optional<int> status;
        // The final answer's body, complete (with a status only).
        QByteArray body;
        // The final answer's Content-Type as sent (with a status only).
        QByteArray contentType;
        // Why no answer came: TimeoutError past the deadline,
        // OperationCanceledError for an answer past a bound, ProtocolFailure
        // for bytes that are not an HTTP answer, InsecureRedirectError for a
        // hop from https to anything else, ProxyAuthenticationRequiredError
        // or ProxyConnectionRefusedError for a proxy that refused the tunnel,
        // and the failures of the transfer by Qt's names.
        QNetworkReply::NetworkError transport = QNetworkReply::NoError;
        // The answer passed a bound: its head, its body or its framing.
        bool tooLarge = false;
        // The bytes of heads and bodies read from the connection as the host
        // sent them (chunk framing and content coding included); a line that
        // never ended is not counted.
        qint64 bytesTaken = 0;
        // Why the request could not be made at all, in words for the log and
        // the user (libcurl missing or not starting, a file not written);
        // empty otherwise.
        QString failure;
        // Why the program can make no web requests at all, this one or any
        // other ("libcurl could not be loaded (...)"), for the window to
        // say; empty otherwise. `failure` names it too.
        QString noWebRequests;
    };
    using Done = std::function<void(const Result &)>;

    explicit BoundedHttpClient(QObject *parent = nullptr);
    ~BoundedHttpClient() override;

    // Starts a GET of an http or https URL with the headers given. `done`
    // runs exactly once, on a later turn of the event loop, never when the
    // client is destroyed first.
    void get(const QUrl &url, const Headers &headers, const Limits &limits, Done done);
    // As get(), the final answer's body written to the file at `path`
    // instead of Result::body, so that a large answer holds no memory; the
    // cap bounds the file. The caller makes the file, private, and leaves it
    // alone until `done` runs; it is made empty first, never made anew.
    void getToFile(const QUrl &url, const Headers &headers, const Limits &limits, const QString &path, Done done);

    // For tests: a TLS host this client asks must chain to a certificate of
    // the PEM file at `path` instead of the system's; the host is verified
    // as strictly, its name included. Call before the client's first
    // request; other clients keep the system's.
    void trustOnlyForTests(const QString &path);

    // For tests: runs within each of libcurl's callbacks of every transfer
    // of every client, on the thread that drives it, while set. Set and
    // cleared only while no request runs.
    static void setCallbackProbe(std::function<void()> probe);

    // For tests: while `why` is not empty, every request of every client
    // is answered as on a system whose libcurl will not load or start,
    // `why` saying why (Result::noWebRequests). Set and cleared only while
    // no request runs.
    static void refuseAllForTests(const QString &why);

private:
    struct Engine;
    struct Transfer;
    struct Link;

    void start(const QUrl &url, const Headers &headers, const Limits &limits, const QString &path, Done done);
    // On the client's thread: the answer of request `id`, from the engine.
    void deliver(quint64 id, const Result &result);

    // What the engine knows of this client: where answers go, its cookies.
    std::shared_ptr<Link> link;
    // The callbacks of the requests that have not ended, by request.
    QHash<quint64, Done> waiting;
    quint64 lastRequest = 0;
};

} // namespace tessaly
