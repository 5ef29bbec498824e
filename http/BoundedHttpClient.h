#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QThread;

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
// Redirects are followed as Qt does (at most 50), each hop judged on its
// own by RedirectPolicy as its head ends: a hop from an https URL goes to https only, so that a chain that has
// reached https never goes back to http. A redirect's head is not the
// answer: the length it names is not held against the cap. The answer is
// asked for as it is ("Accept-Encoding: identity"), and each request goes
// through the proxy Qt's proxy settings name for its URL. A proxy's answer
// to CONNECT is read under the same head bound and deadline; one that
// refuses the tunnel ends the request at its blank line, its body never
// read (libcurl would read it whole, one byte a call, to try again on the
// same connection; credentials, when Qt names any, went with the first
// CONNECT already).
//
// No request runs on the caller's thread. Each client drives libcurl on a
// thread of its own, started with its first request: connecting, the TLS
// handshake, reading a head (libcurl reads a proxy's answer to CONNECT one
// byte a call, for as long as the socket holds more) and undoing a content
// coding up to the cap all take that thread, not the window's. Only the
// answer comes back, queued to the caller's thread. A thread per client
// rather than one for the program: a client's end is its thread's, so that
// ending one waits for no other client's transfer. Cookies a host sets go
// with the later requests of this client, and only of this client.
//
// libcurl is loaded when the first request starts, not with the program:
// most sessions never ask for a quote. A system without it answers every
// request with an error.
//
// Every request ends exactly once, with its callback, on the thread the
// client was made on; when the client is destroyed first, every request
// still running ends there and then, its connection closed and its callback
// never run: the destructor waits for the client's thread, which is quick,
// as a transfer told to end ends at libcurl's next callback. Limits and
// failure kinds are decided in one place, when a transfer ends (finish()).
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
    };
    using Done = std::function<void(const Result &)>;

    explicit BoundedHttpClient(QObject *parent = nullptr);
    ~BoundedHttpClient() override;

    // Starts a GET of an http or https URL with the headers given. `done`
    // runs exactly once, on a later turn of the event loop, never when the
    // client is destroyed first.
    void get(const QUrl &url, const Headers &headers, const Limits &limits, Done done);

    // For tests: runs within each of libcurl's callbacks of every transfer
    // of every client, on the thread that drives it, while set. Set and
    // cleared only while no request runs.
    static void setCallbackProbe(std::function<void()> probe);

private:
    struct Private;
    struct Transfer;

    // On the client's thread: the answer of request `id`, from its thread.
    void deliver(quint64 id, const Result &result);

    // Lives on `thread`, made with the first request, deleted there.
    Private *d = nullptr;
    std::unique_ptr<QThread> thread;
    // The callbacks of the requests that have not ended, by request.
    QHash<quint64, Done> waiting;
    quint64 lastRequest = 0;
};

} // namespace tessaly
