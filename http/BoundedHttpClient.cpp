#include "BoundedHttpClient.h"

#include "RedirectPolicy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>
#include <QTimer>

// Types and constants only: the library is loaded on the first request.
#include <curl/curl.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tessaly {

// Named, not anonymous: the client's nested types hold these.
namespace http {

// The functions of libcurl this client calls. The program does not link
// libcurl: the library and what it loads in turn (TLS, compression, name
// lookup, directory access) cost every session about 7 MB at start, and
// most sessions never ask for a quote. They are looked up once, on the first
// request, in the library Debian's libcurl4 installs.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_assign) multi_assign = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;

    // The table, the library loaded and initialised on the first call (on
    // any thread, once); null when it or one of its functions is missing or
    // it would not start, `why` then saying which, in words. The library
    // stays loaded to the end of the process.
    static const Curl *load(QString &why)
    {
        static QString failure;
        static const Curl *const loaded = []() -> const Curl * {
            void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                failure = QStringLiteral("libcurl could not be loaded (%1)").arg(QString::fromLocal8Bit(dlerror()));
                return nullptr;
            }
            static Curl table;
            QStringList missing;
            const auto find = [&](auto &function, const char *name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
                if (!function)
                    missing.append(QString::fromLatin1(name));
            };
            find(table.global_init, "curl_global_init");
            find(table.easy_init, "curl_easy_init");
            find(table.easy_setopt, "curl_easy_setopt");
            find(table.easy_getinfo, "curl_easy_getinfo");
            find(table.easy_cleanup, "curl_easy_cleanup");
            find(table.easy_strerror, "curl_easy_strerror");
            find(table.slist_append, "curl_slist_append");
            find(table.slist_free_all, "curl_slist_free_all");
            find(table.multi_init, "curl_multi_init");
            find(table.multi_setopt, "curl_multi_setopt");
            find(table.multi_add_handle, "curl_multi_add_handle");
            find(table.multi_remove_handle, "curl_multi_remove_handle");
            find(table.multi_assign, "curl_multi_assign");
            find(table.multi_socket_action, "curl_multi_socket_action");
            find(table.multi_info_read, "curl_multi_info_read");
            find(table.multi_cleanup, "curl_multi_cleanup");
            find(table.share_init, "curl_share_init");
            find(table.share_setopt, "curl_share_setopt");
            find(table.share_cleanup, "curl_share_cleanup");
            if (!missing.isEmpty()) {
                failure = QStringLiteral("the libcurl found lacks %1").arg(missing.join(QStringLiteral(", ")));
                return nullptr;
            }
            const CURLcode started = table.global_init(CURL_GLOBAL_DEFAULT);
            if (started != CURLE_OK) {
                failure = QStringLiteral("libcurl could not start (%1)")
                              .arg(QString::fromLatin1(table.easy_strerror(started)));
                return nullptr;
            }
            return &table;
        }();
        why = failure;
        return loaded;
    }
};

// Why a request was ended by this client before libcurl ended it.
enum class End {
    none,
    tooLarge,         // its head, body or framing passed a bound
    timedOut,         // its deadline passed while libcurl was reading
    proxyRefused,     // the proxy answered CONNECT with other than 2xx
    insecureRedirect, // a hop from https named anything but https
    redirect,         // a hop's head ended naming the next, which may be asked for
    notStored,        // the body could not be written to its file
};

} // namespace http

using http::Curl;
using http::End;

namespace {

bool startsWithNoCase(const char *data, size_t size, const char *prefix)
{
    const size_t length = std::strlen(prefix);
    return size >= length && qstrnicmp(data, prefix, length) == 0;
}

// The status of a status line ("HTTP/1.1 407 ..."); 0 for any other line.
int statusOf(const char *data, size_t size)
{
    if (!startsWithNoCase(data, size, "HTTP/"))
        return 0;
    const QByteArray line(data, qsizetype(size));
    const qsizetype space = line.indexOf(' ');
    return space < 0 ? 0 : line.mid(space + 1, 3).toInt();
}

// The statuses whose Location is followed, as Qt's network access follows
// them; any other status is an answer.
bool isFollowedRedirect(int status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The proxy Qt's network access would use for the URL: the first of the
// proxies Qt's settings name that can carry the request (a caching proxy
// only plain http). None when none can.
std::optional<QNetworkProxy> proxyFor(const QUrl &url)
{
    for (const QNetworkProxy &proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy:
            return proxy;
        case QNetworkProxy::HttpCachingProxy:
            if (url.scheme() == QLatin1String("http"))
                return proxy;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

QNetworkReply::NetworkError transportError(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_PROXY:
        return QNetworkReply::UnknownProxyError;
    case CURLE_TOO_MANY_REDIRECTS:
        return QNetworkReply::TooManyRedirectsError;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The answer came without a status line (HTTP/0.9 is refused).
        return QNetworkReply::ProtocolFailure;
    case CURLE_WEIRD_SERVER_REPLY:
        return QNetworkReply::ProtocolFailure;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_BAD_CONTENT_ENCODING:
        return QNetworkReply::UnknownContentError;
    case CURLE_URL_MALFORMAT:
        return QNetworkReply::ProtocolUnknownError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// See BoundedHttpClient::setCallbackProbe(). Read on the engine's thread,
// set on a test's: a transfer of a client the test has just destroyed may
// still be ending there.
std::atomic<bool> probing = false;
std::mutex probeGate;
std::shared_ptr<const std::function<void()>> callbackProbe;

// See BoundedHttpClient::refuseAllForTests(). Read on the engine's
// thread, set on a test's.
std::mutex refusalGate;
QString refusalForTests;

QString testRefusal()
{
    const std::lock_guard lock(refusalGate);
    return refusalForTests;
}

void probe()
{
    if (!probing.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const std::function<void()>> call;
    {
        const std::lock_guard lock(probeGate);
        call = callbackProbe;
    }
    if (call)
        (*call)();
}

} // namespace


// What the engine knows of one client, shared by the client and its
// transfers, so that an answer never reaches a client already destroyed.
struct BoundedHttpClient::Link {
    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link()
    {
        // Its transfers, each holding the link, are gone: none uses the share.
        if (share)
            curl->share_cleanup(share);
    }

    // Hands the answer of request `id` to the client, while it lives. Its
    // destructor clears `client` under the same lock, so a post never meets
    // a client being destroyed; one posted before is dropped with it.
    void answer(quint64 id, const Result &result)
    {
        const std::lock_guard lock(mutex);
        if (BoundedHttpClient *const q = client)
            QMetaObject::invokeMethod(q, [q, id, result] { q->deliver(id, result); }, Qt::QueuedConnection);
    }

    std::mutex mutex;
    BoundedHttpClient *client = nullptr; // under `mutex`
    // Set once the client is gone: its transfers end at their next callback.
    std::atomic<bool> dropped = false;
    // The engine's thread only: the client's cookies, made with its first transfer.
    const Curl *curl = nullptr;
    CURLSH *share = nullptr;
    // Set before the client's first request (see trustOnlyForTests()); empty:
    // the system's certificates.
    QByteArray trustedCertificates;
};

// One request: its libcurl handle and what its callbacks have counted, hop
// by hop.
struct BoundedHttpClient::Transfer {
    // What one head has said so far, from its first line to its blank line
    // (a trailer after a chunked body reads as a head without a status).
    struct Head {
        qint64 bytes = 0;
        int lines = 0;
        int status = 0;
        QByteArray location;
        std::optional<qint64> length;
    };

    Transfer(const Curl &library, const std::atomic<bool> &engineClosing, std::shared_ptr<Link> owner)
        : curl(library)
        , easy(library.easy_init())
        , closing(engineClosing)
        , link(std::move(owner))
    {
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;
    ~Transfer()
    {
        if (easy)
            curl.easy_cleanup(easy);
        curl.slist_free_all(headers);
    }

    const Curl &curl;
    CURL *easy = nullptr;
    // Set when the engine ends with the application: the transfer ends at
    // libcurl's next callback.
    const std::atomic<bool> &closing;
    const std::shared_ptr<Link> link;
    curl_slist *headers = nullptr;
    quint64 id = 0;
    // The URL of this hop, and how many hops led to it.
    QUrl url;
    int hops = 0;
    qint64 bodyCap = 0;
    // What this transfer may hold in memory while it runs: its cap, none
    // for one written to a file.
    qint64 reservation = 0;
    std::chrono::milliseconds deadlineAfter{1};
    std::chrono::steady_clock::time_point deadline;
    QString path; // where the body goes; empty: `body`
    std::unique_ptr<QFile> file;
    qint64 written = 0;
    QByteArray body;
    Head head;
    // Where the hop that just ended points, allowed.
    QUrl next;
    // Bytes after the heads of this hop, as sent: framing and coding included.
    qint64 sentBodyBytes = 0;
    qint64 taken = 0;
    // Set once a hop: the transfer is ended at the next chance.
    End end = End::none;
    int proxyStatus = 0;
    QString failure;

    bool cancelled() const
    {
        return closing.load(std::memory_order_relaxed) || link->dropped.load(std::memory_order_relaxed);
    }

    // Ends the transfer for `why` (the first reason stays); false, for a
    // callback to hand on.
    bool stop(End why)
    {
        if (end == End::none)
            end = why;
        return false;
    }

    // Sets the options every hop shares; false when libcurl refused one (an
    // older libcurl than the one built against), `failure` saying which.
    bool prepare(const Headers &requestHeaders, CURLSH *share)
    {
        if (!easy) {
            failure = QStringLiteral("libcurl could not start a request");
            return false;
        }
        for (const auto &[name, value] : requestHeaders) {
            curl_slist *longer = curl.slist_append(headers, (name + ": " + value).constData());
            if (!longer) {
                failure = QStringLiteral("libcurl could not start a request");
                return false;
            }
            headers = longer;
        }
        Options set(*this);
        // Hops are followed by the engine, each judged first (headEnded()).
        set(CURLOPT_FOLLOWLOCATION, 0L, "CURLOPT_FOLLOWLOCATION");
        set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1), "CURLOPT_HTTP_VERSION");
        // Asked for as it is; a host that codes it all the same has it decoded
        // piece by piece, the cap counting what the decoding gives.
        set(CURLOPT_ACCEPT_ENCODING, "identity", "CURLOPT_ACCEPT_ENCODING");
        set(CURLOPT_HTTPHEADER, headers, "CURLOPT_HTTPHEADER");
        set(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
        // A request ended while its host name is looked up leaves the lookup's
        // thread behind instead of waiting for it on the engine's thread.
        set(CURLOPT_QUICK_EXIT, 1L, "CURLOPT_QUICK_EXIT");
        set(CURLOPT_SHARE, share, "CURLOPT_SHARE");
        set(CURLOPT_COOKIEFILE, "", "CURLOPT_COOKIEFILE");
        set(CURLOPT_HEADERFUNCTION, &Transfer::headLine, "CURLOPT_HEADERFUNCTION");
        set(CURLOPT_HEADERDATA, static_cast<void *>(this), "CURLOPT_HEADERDATA");
        set(CURLOPT_WRITEFUNCTION, &Transfer::bodyPiece, "CURLOPT_WRITEFUNCTION");
        set(CURLOPT_WRITEDATA, static_cast<void *>(this), "CURLOPT_WRITEDATA");
        set(CURLOPT_VERBOSE, 1L, "CURLOPT_VERBOSE");
        set(CURLOPT_DEBUGFUNCTION, &Transfer::traffic, "CURLOPT_DEBUGFUNCTION");
        set(CURLOPT_DEBUGDATA, static_cast<void *>(this), "CURLOPT_DEBUGDATA");
        set(CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS");
        set(CURLOPT_XFERINFOFUNCTION, &Transfer::progress, "CURLOPT_XFERINFOFUNCTION");
        set(CURLOPT_XFERINFODATA, static_cast<void *>(this), "CURLOPT_XFERINFODATA");
        // Qt's proxy settings decide, not libcurl's reading of the environment.
        set(CURLOPT_NOPROXY, "", "CURLOPT_NOPROXY");
        if (!link->trustedCertificates.isEmpty()) {
            set(CURLOPT_CAINFO, link->trustedCertificates.constData(), "CURLOPT_CAINFO");
            set(CURLOPT_CAPATH, static_cast<const char *>(nullptr), "CURLOPT_CAPATH");
        }
        return set.ok();
    }

    // Points the handle at the hop `to` through `proxy`, what the last hop
    // counted cleared; false when libcurl refused an option.
    bool aim(QUrl to, const QNetworkProxy &proxy)
    {
        url = to;
        head = {};
        next = QUrl();
        sentBodyBytes = 0;
        end = End::none;
        const bool https = to.scheme() == QLatin1String("https");
        Options set(*this);
        set(CURLOPT_URL, to.toEncoded().constData(), "CURLOPT_URL");
        // This hop's scheme only: the next is judged before it is asked for.
        set(CURLOPT_PROTOCOLS_STR, https ? "https" : "http", "CURLOPT_PROTOCOLS_STR");
        // libcurl's own deadline ends a transfer that waits; progress() ends
        // one that reads past it without returning.
        const qint64 left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        set(CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, left)), "CURLOPT_TIMEOUT_MS");
        if (proxy.type() == QNetworkProxy::NoProxy) {
            set(CURLOPT_PROXY, "", "CURLOPT_PROXY");
        } else {
            QUrl address;
            if (proxy.type() == QNetworkProxy::Socks5Proxy)
                address.setScheme(proxy.capabilities().testFlag(QNetworkProxy::HostNameLookupCapability)
                                      ? QStringLiteral("socks5h")
                                      : QStringLiteral("socks5"));
            else
                address.setScheme(QStringLiteral("http"));
            address.setHost(proxy.hostName());
            address.setPort(proxy.port());
            set(CURLOPT_PROXY, address.toEncoded().constData(), "CURLOPT_PROXY");
        }
        // A hop's proxy may be another's: credentials go only to their own.
        set(CURLOPT_PROXYUSERNAME, proxy.user().isEmpty() ? nullptr : proxy.user().toUtf8().constData(),
            "CURLOPT_PROXYUSERNAME");
        set(CURLOPT_PROXYPASSWORD, proxy.user().isEmpty() ? nullptr : proxy.password().toUtf8().constData(),
            "CURLOPT_PROXYPASSWORD");
        return set.ok();
    }

    // Sets options one after another until libcurl refuses one, which
    // `failure` then names.
    struct Options {
        Transfer &t;
        CURLcode failed = CURLE_OK;
        explicit Options(Transfer &transfer)
            : t(transfer)
        {
        }
        template <typename Value>
        void operator()(CURLoption option, Value value, const char *name)
        {
            if (failed != CURLE_OK)
                return;
            failed = t.curl.easy_setopt(t.easy, option, value);
            if (failed != CURLE_OK)
                t.failure = QStringLiteral("libcurl refused %1 (%2)")
                                .arg(QString::fromLatin1(name), QString::fromLatin1(t.curl.easy_strerror(failed)));
        }
        bool ok() const { return failed == CURLE_OK; }
    };

    // A line of a head, whole: a host's or, before a tunnel stands, the
    // proxy's answer to CONNECT. Returning less than its size ends the
    // transfer.
    static size_t headLine(char *data, size_t size, size_t count, void *user)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        probe();
        if (t.cancelled())
            return 0;
        const size_t bytes = size * count;
        t.taken += qint64(bytes);
        // Counted from the line after a head's blank line: a line that only
        // looks like a status line starts nothing.
        t.head.bytes += qint64(bytes);
        if (t.head.bytes > maximumHeadSize)
            return t.stop(End::tooLarge) ? bytes : 0;
        if ((bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n'))
            return t.headEnded(std::exchange(t.head, {})) ? bytes : 0;
        if (t.head.lines++ == 0) {
            t.head.status = statusOf(data, bytes);
        } else if (startsWithNoCase(data, bytes, "Location:")) {
            // The first is followed, as libcurl would.
            if (t.head.location.isEmpty())
                t.head.location = QByteArray(data + 9, qsizetype(bytes - 9)).trimmed();
        } else if (startsWithNoCase(data, bytes, "Content-Length:")) {
            bool ok = false;
            const qint64 length = QByteArray(data + 15, qsizetype(bytes - 15)).trimmed().toLongLong(&ok);
            if (ok)
                t.head.length = length;
        }
        return bytes;
    }

    // A head has ended: whose it was decides what it may say. False ends
    // the transfer.
    bool headEnded(const Head &ended)
    {
        // An interim answer (1xx) or a trailer.
        if (ended.status < 200)
            return true;
        long answerStatus = 0;
        long connectStatus = 0;
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answerStatus);
        curl.easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
        // libcurl files a host's status as the response's as soon as its
        // status line is read, a proxy's answer to CONNECT apart.
        if (connectStatus == ended.status && answerStatus != ended.status) {
            if (ended.status / 100 == 2)
                return true;
            proxyStatus = ended.status;
            return stop(End::proxyRefused);
        }
        if (isFollowedRedirect(ended.status) && !ended.location.isEmpty()) {
            const QUrl to = url.resolved(QUrl::fromEncoded(ended.location));
            if (!to.isValid() || to.host().isEmpty() || !RedirectPolicy::allows(url, to))
                return stop(End::insecureRedirect);
            // The hop ends here, its body never read; the engine asks for
            // the next.
            next = to;
            return stop(End::redirect);
        }
        // The answer itself: a body said to be larger than its cap is
        // refused before a byte of it.
        if (ended.length && *ended.length > bodyCap)
            return stop(End::tooLarge);
        // Room for a body of a length said, at most the cap, taken at once
        // rather than grown by copies as it comes.
        if (ended.length && !file)
            body.reserve(qsizetype(*ended.length));
        return true;
    }

    // A piece of the final answer's body, its coding undone.
    static size_t bodyPiece(char *data, size_t size, size_t count, void *user)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        probe();
        if (t.cancelled())
            return 0;
        const size_t bytes = size * count;
        if (t.written + qint64(bytes) > t.bodyCap)
            return t.stop(End::tooLarge) ? bytes : 0;
        if (t.file) {
            if (t.file->write(data, qint64(bytes)) != qint64(bytes)) {
                t.failure = QStringLiteral("The answer could not be written to %1: %2")
                                .arg(t.path, t.file->errorString());
                return t.stop(End::notStored) ? bytes : 0;
            }
        } else {
            t.body.append(data, qsizetype(bytes));
        }
        t.written += qint64(bytes);
        return bytes;
    }

    // What went over the connection. Only here are the bytes after a head
    // seen as the host sent them, chunk-size lines included: libcurl reads a
    // chunk extension without end without keeping it, and without this count
    // would read it until the deadline.
    static int traffic(CURL *, curl_infotype type, char *, size_t size, void *user)
    {
        if (type != CURLINFO_DATA_IN)
            return 0;
        Transfer &t = *static_cast<Transfer *>(user);
        t.taken += qint64(size);
        t.sentBodyBytes += qint64(size);
        if (t.sentBodyBytes > t.bodyCap + maximumFramingSize)
            t.stop(End::tooLarge);
        return 0;
    }

    // Called after each read, also in libcurl's loops that read a proxy's
    // answer one byte at a time and return only when the socket runs dry: a
    // nonzero answer ends the transfer.
    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        probe();
        if (t.cancelled())
            return 1;
        if (t.end == End::none && std::chrono::steady_clock::now() >= t.deadline)
            t.stop(End::timedOut);
        return t.end == End::none ? 0 : 1;
    }
};

// The one engine of the program, on a thread of its own: the multi handle,
// the notifiers of its sockets, its timer, the transfers running and those
// waiting for their turn. Every member is touched on that thread only,
// `closing` apart.
struct BoundedHttpClient::Engine : QObject {
    // The notifiers of one socket libcurl watches.
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    std::atomic<bool> closing = false;
    // Set up on the first request; null before and when libcurl is missing
    // or would not start, `unavailable` then saying why.
    const Curl *curl = nullptr;
    bool tried = false;
    QString unavailable;
    CURLM *multi = nullptr;
    QTimer *const timer = new QTimer(this);
    std::unordered_map<CURL *, std::unique_ptr<Transfer>> running;
    std::deque<std::unique_ptr<Transfer>> queued;
    // The sum of the reservations of the running transfers.
    qint64 reserved = 0;
    std::unordered_set<Watch *> watches;

    Engine()
    {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &Engine::timedOut);
    }

    // On its thread, as it ends: every connection is closed here.
    ~Engine() override
    {
        timer->stop();
        queued.clear();
        if (!multi)
            return;
        for (auto &[easy, transfer] : running)
            curl->multi_remove_handle(multi, easy);
        running.clear();
        curl->multi_cleanup(multi);
        for (Watch *watch : watches)
            delete watch;
    }

    // The engine while it runs, and its thread.
    struct Place {
        std::mutex mutex;
        Engine *engine = nullptr;
        QThread *thread = nullptr;
        bool ended = false; // with the application: no engine after
    };
    static Place &place()
    {
        static Place one;
        return one;
    }

    // Runs `work` on the engine's thread at its next turn, the engine made
    // first when `make` and there is none yet; false when it is not run
    // (no engine, or the application has ended).
    static bool post(std::function<void(Engine &)> work, bool make)
    {
        Place &p = place();
        const std::lock_guard lock(p.mutex);
        if (!p.engine) {
            if (p.ended || !make)
                return false;
            p.thread = new QThread;
            p.thread->setObjectName(QStringLiteral("http"));
            p.engine = new Engine;
            p.engine->moveToThread(p.thread);
            connect(p.thread, &QThread::finished, p.engine, &QObject::deleteLater);
            p.thread->start();
            if (QCoreApplication::instance())
                qAddPostRoutine(&Engine::end);
        }
        Engine *const engine = p.engine;
        QMetaObject::invokeMethod(engine, [engine, work = std::move(work)] { work(*engine); }, Qt::QueuedConnection);
        return true;
    }

    // As the application object goes: every transfer ends, their
    // connections closed, and the thread with them. Waits a second at
    // most, whatever the hosts do: a transfer in a callback ends at the
    // next, and nothing of libcurl's waits on a host (names are looked up
    // on threads of their own, left behind).
    static void end()
    {
        Place &p = place();
        Engine *engine = nullptr;
        QThread *thread = nullptr;
        {
            const std::lock_guard lock(p.mutex);
            engine = std::exchange(p.engine, nullptr);
            thread = std::exchange(p.thread, nullptr);
            p.ended = true;
        }
        if (!engine)
            return;
        engine->closing.store(true);
        thread->quit();
        if (thread->wait(QDeadlineTimer(std::chrono::seconds(1))))
            delete thread;
        else
            qWarning("The HTTP engine did not end within a second; left to the process's end");
    }

    // Loads libcurl and makes the multi handle; false when any of it
    // failed (then every request fails at once, saying why).
    bool ready()
    {
        if (multi)
            return true;
        if (tried)
            return false;
        tried = true;
        const Curl *library = Curl::load(unavailable);
        CURLM *made = library ? library->multi_init() : nullptr;
        if (library && !made)
            unavailable = QStringLiteral("libcurl could not start (no multi handle)");
        if (made) {
            CURLMcode refused = CURLM_OK;
            const auto set = [&](CURLMoption option, auto value) {
                if (refused == CURLM_OK)
                    refused = library->multi_setopt(made, option, value);
            };
            set(CURLMOPT_SOCKETFUNCTION, &Engine::watchSocket);
            set(CURLMOPT_SOCKETDATA, static_cast<void *>(this));
            set(CURLMOPT_TIMERFUNCTION, &Engine::startTimer);
            set(CURLMOPT_TIMERDATA, static_cast<void *>(this));
            set(CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
            set(CURLMOPT_MAX_TOTAL_CONNECTIONS, long(transfersAtOnce));
            if (refused != CURLM_OK) {
                unavailable = QStringLiteral("libcurl could not start (a multi option was refused: %1)").arg(int(refused));
                library->multi_cleanup(made);
                made = nullptr;
            }
        }
        if (!made) {
            qWarning("No HTTP requests: %s", qUtf8Printable(unavailable));
            return false;
        }
        curl = library;
        multi = made;
        return true;
    }

    // A request of a client: waits for its turn, or fails at once when
    // libcurl is not to be had.
    void add(std::shared_ptr<Link> link, quint64 id, const QUrl &url, const Headers &headers, const Limits &limits,
             const QString &path)
    {
        if (link->dropped)
            return;
        const QString refused = testRefusal();
        if (!refused.isEmpty() || !ready()) {
            const QString why = refused.isEmpty() ? unavailable : refused;
            Result result;
            result.transport = QNetworkReply::UnknownNetworkError;
            result.failure = QStringLiteral("No web requests: %1").arg(why);
            result.noWebRequests = why;
            link->answer(id, result);
            return;
        }
        if (!link->share) {
            link->curl = curl;
            link->share = curl->share_init();
            if (link->share && curl->share_setopt(link->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
                curl->share_cleanup(link->share);
                link->share = nullptr;
            }
        }
        auto transfer = std::make_unique<Transfer>(*curl, closing, std::move(link));
        Transfer &t = *transfer;
        t.id = id;
        t.url = url;
        t.bodyCap = limits.body;
        t.deadlineAfter = limits.deadline;
        t.path = path;
        t.reservation = path.isEmpty() ? std::min(limits.body, bytesInFlight) : 0;
        if (!t.link->share) {
            t.failure = QStringLiteral("No web requests: libcurl could not start (no cookie share)");
            fail(t);
            return;
        }
        if (!t.prepare(headers, t.link->share)) {
            fail(t);
            return;
        }
        queued.push_back(std::move(transfer));
        pump();
    }

    // Answers a transfer that could not run, saying why.
    void fail(Transfer &t)
    {
        qWarning("An HTTP request could not be made: %s", qUtf8Printable(t.failure));
        Result result;
        result.transport = QNetworkReply::UnknownNetworkError;
        result.failure = t.failure;
        t.link->answer(t.id, result);
    }

    // Starts what waits, in order, as long as the bounds allow: a transfer
    // whose cap does not fit lets a smaller one after it go first.
    void pump()
    {
        for (auto it = queued.begin(); it != queued.end() && int(running.size()) < transfersAtOnce;) {
            Transfer &t = **it;
            if (t.link->dropped) {
                it = queued.erase(it);
                continue;
            }
            if (!running.empty() && reserved + t.reservation > bytesInFlight) {
                ++it;
                continue;
            }
            std::unique_ptr<Transfer> taken = std::move(*it);
            it = queued.erase(it);
            launch(std::move(taken));
        }
    }

    // The deadline runs from here, as libcurl takes the request, not from
    // get(): the wait for a turn is not the host's time to spend.
    void launch(std::unique_ptr<Transfer> transfer)
    {
        Transfer &t = *transfer;
        t.deadline = std::chrono::steady_clock::now() + t.deadlineAfter;
        if (!t.path.isEmpty()) {
            t.file = std::make_unique<QFile>(t.path);
            // Never made here: a file its owner removed as it dropped the
            // request stays removed, and one made here would not be private.
            if (!t.file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly)) {
                t.failure = QStringLiteral("The answer could not be written to %1: %2").arg(t.path, t.file->errorString());
                fail(t);
                return;
            }
        }
        if (!aim(t, t.url))
            return;
        reserved += t.reservation;
        running.emplace(t.easy, std::move(transfer));
    }

    // Points `t` at its next hop and hands it to libcurl; false when it
    // ended instead (answered).
    bool aim(Transfer &t, QUrl url)
    {
        const std::optional<QNetworkProxy> proxy = proxyFor(url);
        if (!proxy) {
            Result result;
            result.transport = QNetworkReply::ProxyNotFoundError;
            result.bytesTaken = t.taken;
            t.link->answer(t.id, result);
            return false;
        }
        // Started on a later turn of this thread's loop, by libcurl's timer.
        if (!t.aim(url, *proxy) || curl->multi_add_handle(multi, t.easy) != CURLM_OK) {
            fail(t);
            return false;
        }
        return true;
    }

    // The client is gone: its transfers end now, their connections closed.
    void drop(const std::shared_ptr<Link> &link)
    {
        std::erase_if(queued, [&](const std::unique_ptr<Transfer> &t) { return t->link == link; });
        for (auto it = running.begin(); it != running.end();) {
            if (it->second->link == link) {
                curl->multi_remove_handle(multi, it->first);
                reserved -= it->second->reservation;
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        pump();
    }

    // A notifier is never deleted at once: libcurl lets go of a socket while
    // the notifier's own signal is being handled.
    static void retire(QSocketNotifier *notifier)
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }

    static int watchSocket(CURL *, curl_socket_t socket, int what, void *user, void *watched)
    {
        Engine &d = *static_cast<Engine *>(user);
        auto *watch = static_cast<Watch *>(watched);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                retire(watch->read);
                retire(watch->write);
                d.watches.erase(watch);
                delete watch;
            }
            return 0;
        }
        if (!watch) {
            watch = new Watch;
            Engine *self = &d;
            watch->read = new QSocketNotifier(socket, QSocketNotifier::Read, self);
            watch->write = new QSocketNotifier(socket, QSocketNotifier::Write, self);
            connect(watch->read, &QSocketNotifier::activated, self,
                    [self, socket] { self->socketReady(socket, CURL_CSELECT_IN); });
            connect(watch->write, &QSocketNotifier::activated, self,
                    [self, socket] { self->socketReady(socket, CURL_CSELECT_OUT); });
            d.watches.insert(watch);
            d.curl->multi_assign(d.multi, socket, watch);
        }
        watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    static int startTimer(CURLM *, long milliseconds, void *user)
    {
        Engine &d = *static_cast<Engine *>(user);
        if (milliseconds < 0)
            d.timer->stop();
        else
            d.timer->start(int(std::min<long>(milliseconds, std::numeric_limits<int>::max())));
        return 0;
    }

    void socketReady(curl_socket_t socket, int events)
    {
        int left = 0;
        curl->multi_socket_action(multi, socket, events, &left);
        collect();
    }

    void timedOut()
    {
        if (!multi)
            return;
        int left = 0;
        curl->multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &left);
        collect();
    }

    // Ends the hops libcurl reports done and those a callback ended: a
    // redirect allowed goes on to its next hop, anything else is answered.
    void collect()
    {
        std::vector<std::pair<CURL *, CURLcode>> ended;
        // Ended by a callback: ended now, whether or not libcurl has asked the
        // progress callback since.
        for (const auto &[easy, transfer] : running)
            if (transfer->end != End::none)
                ended.emplace_back(easy, CURLE_ABORTED_BY_CALLBACK);
        int left = 0;
        while (CURLMsg *message = curl->multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const auto found = running.find(message->easy_handle);
            if (found != running.end() && found->second->end == End::none)
                ended.emplace_back(message->easy_handle, message->data.result);
        }
        for (const auto &[easy, code] : ended) {
            const auto found = running.find(easy);
            Transfer &t = *found->second;
            curl->multi_remove_handle(multi, easy);
            if (t.end == End::redirect) {
                if (++t.hops > maximumRedirects) {
                    Result result;
                    result.transport = QNetworkReply::TooManyRedirectsError;
                    result.bytesTaken = t.taken;
                    t.link->answer(t.id, result);
                } else if (aim(t, t.next)) {
                    continue;
                }
            } else {
                t.link->answer(t.id, finish(t, code));
            }
            reserved -= t.reservation;
            running.erase(found);
        }
        pump();
    }

    static Result finish(Transfer &transfer, int code);
};

BoundedHttpClient::Result BoundedHttpClient::Engine::finish(Transfer &transfer, int code)
{
    Result result;
    result.bytesTaken = transfer.taken;
    if (transfer.file)
        transfer.file->close();
    switch (transfer.end) {
    case End::tooLarge:
        result.tooLarge = true;
        result.transport = QNetworkReply::OperationCanceledError;
        return result;
    case End::timedOut:
        result.transport = QNetworkReply::TimeoutError;
        return result;
    case End::proxyRefused:
        result.transport = transfer.proxyStatus == 407 ? QNetworkReply::ProxyAuthenticationRequiredError
                                                       : QNetworkReply::ProxyConnectionRefusedError;
        return result;
    case End::insecureRedirect:
        result.transport = QNetworkReply::InsecureRedirectError;
        return result;
    case End::notStored:
        result.transport = QNetworkReply::UnknownNetworkError;
        result.failure = transfer.failure;
        return result;
    case End::redirect:
    case End::none:
        break;
    }
    // libcurl refuses a line past its own bound (of a head or a trailer) as
    // out of memory.
    if (code == CURLE_OUT_OF_MEMORY) {
        result.tooLarge = true;
        result.transport = QNetworkReply::OperationCanceledError;
        return result;
    }
    if (code == CURLE_OK) {
        long status = 0;
        transfer.curl.easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        result.body = std::move(transfer.body);
        char *type = nullptr;
        if (transfer.curl.easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            result.contentType = type;
        return result;
    }
    result.transport = transportError(CURLcode(code));
    return result;
}

BoundedHttpClient::BoundedHttpClient(QObject *parent)
    : QObject(parent)
    , link(std::make_shared<Link>())
{
    link->client = this;
}

BoundedHttpClient::~BoundedHttpClient()
{
    {
        const std::lock_guard lock(link->mutex);
        link->client = nullptr;
    }
    if (waiting.isEmpty())
        return;
    // Returns at once: the engine ends the transfers on its own thread.
    link->dropped.store(true);
    Engine::post([link = link](Engine &engine) { engine.drop(link); }, false);
}

void BoundedHttpClient::trustOnlyForTests(const QString &path) { link->trustedCertificates = QFile::encodeName(path); }

void BoundedHttpClient::setCallbackProbe(std::function<void()> probe)
{
    const std::lock_guard lock(probeGate);
    callbackProbe = probe ? std::make_shared<const std::function<void()>>(std::move(probe)) : nullptr;
    probing.store(bool(callbackProbe), std::memory_order_release);
}

void BoundedHttpClient::refuseAllForTests(const QString &why)
{
    const std::lock_guard lock(refusalGate);
    refusalForTests = why;
}

void BoundedHttpClient::get(const QUrl &url, const Headers &headers, const Limits &limits, Done done)
{
    start(url, headers, limits, {}, std::move(done));
}

void BoundedHttpClient::getToFile(const QUrl &url, const Headers &headers, const Limits &limits, const QString &path,
                                  Done done)
{
    start(url, headers, limits, path, std::move(done));
}

void BoundedHttpClient::start(const QUrl &url, const Headers &headers, const Limits &limits, const QString &path,
                              Done done)
{
    const bool https = url.scheme() == QLatin1String("https");
    std::optional<QNetworkReply::NetworkError> refusal;
    if (!url.isValid() || url.host().isEmpty() || (!https && url.scheme() != QLatin1String("http")))
        refusal = QNetworkReply::ProtocolUnknownError;
    else if (!proxyFor(url))
        refusal = QNetworkReply::ProxyNotFoundError;
    const quint64 id = ++lastRequest;
    if (!refusal) {
        waiting.insert(id, std::move(done));
        const bool posted = Engine::post(
            [link = link, id, url, headers, limits, path](Engine &engine) {
                engine.add(link, id, url, headers, limits, path);
            },
            true);
        if (posted)
            return;
        done = waiting.take(id);
        refusal = QNetworkReply::OperationCanceledError;
    }
    QTimer::singleShot(0, this, [done = std::move(done), error = *refusal] {
        Result result;
        result.transport = error;
        if (error == QNetworkReply::OperationCanceledError)
            result.failure = QStringLiteral("The program is ending");
        done(result);
    });
}

void BoundedHttpClient::deliver(quint64 id, const Result &result)
{
    const Done done = waiting.take(id);
    if (done)
        done(result);
}

} // namespace tessaly

#include "moc_BoundedHttpClient.cpp"
