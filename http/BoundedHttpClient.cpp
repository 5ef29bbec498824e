#include "BoundedHttpClient.h"

#include "RedirectPolicy.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

// Types and constants only: the library is loaded on the first request.
#include <curl/curl.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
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
    // any thread, once); null when it or one of its functions is missing.
    // The library stays loaded to the end of the process.
    static const Curl *load()
    {
        static const Curl *const loaded = []() -> const Curl * {
            void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                qWarning("No HTTP requests: libcurl could not be loaded (%s)", dlerror());
                return nullptr;
            }
            static Curl table;
            bool complete = true;
            const auto find = [&](auto &function, const char *name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
                complete = complete && function;
            };
            find(table.global_init, "curl_global_init");
            find(table.easy_init, "curl_easy_init");
            find(table.easy_setopt, "curl_easy_setopt");
            find(table.easy_getinfo, "curl_easy_getinfo");
            find(table.easy_cleanup, "curl_easy_cleanup");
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
            if (!complete || table.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
                qWarning("No HTTP requests: the libcurl found is incomplete");
                return nullptr;
            }
            return &table;
        }();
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

// The statuses whose Location libcurl follows.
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

QNetworkReply::NetworkError transportError(CURLcode code, long status)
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
        // After a redirect: one to a scheme not allowed (https to http).
        // Else the answer came without a status line (HTTP/0.9 is refused).
        return status >= 300 && status < 400 ? QNetworkReply::InsecureRedirectError : QNetworkReply::ProtocolFailure;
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

// See BoundedHttpClient::setCallbackProbe().
std::function<void()> callbackProbe;

void probe()
{
    if (callbackProbe)
        callbackProbe();
}

} // namespace

// One request: its libcurl handle and what its callbacks have counted.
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

    Transfer(const Curl &library, const std::atomic<bool> &clientClosing)
        : curl(library)
        , easy(library.easy_init())
        , closing(clientClosing)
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
    // Set from the client's thread when it is destroyed: the transfer ends
    // at libcurl's next callback, for the destructor waits for that.
    const std::atomic<bool> &closing;
    curl_slist *headers = nullptr;
    quint64 id = 0;
    qint64 bodyCap = 0;
    std::chrono::steady_clock::time_point deadline;
    QByteArray body;
    Head head;
    // Bytes after the heads, as sent: framing, coding and redirects' bodies included.
    qint64 sentBodyBytes = 0;
    qint64 taken = 0;
    // Set once: the transfer is ended at the next chance.
    End end = End::none;
    int proxyStatus = 0;

    // Ends the transfer for `why` (the first reason stays); false, for a
    // callback to hand on.
    bool stop(End why)
    {
        if (end == End::none)
            end = why;
        return false;
    }

    // Sets every option of the request; false when libcurl refused one (an
    // older libcurl than the one built against, a value past its bounds).
    bool configure(const QUrl &url, const Headers &requestHeaders, const QNetworkProxy &proxy, CURLSH *share)
    {
        CURLcode failed = easy ? CURLE_OK : CURLE_FAILED_INIT;
        const auto set = [&](CURLoption option, auto value) {
            if (failed == CURLE_OK)
                failed = curl.easy_setopt(easy, option, value);
        };
        for (const auto &[name, value] : requestHeaders) {
            curl_slist *longer = curl.slist_append(headers, (name + ": " + value).constData());
            if (!longer)
                return false;
            headers = longer;
        }
        const bool https = url.scheme() == QLatin1String("https");
        set(CURLOPT_URL, url.toEncoded().constData());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, maximumRedirects);
        // Each later hop is judged again as its head ends (headEnded()).
        set(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
        set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        // Asked for as it is; a host that codes it all the same has it decoded
        // piece by piece, the cap counting what the decoding gives.
        set(CURLOPT_ACCEPT_ENCODING, "identity");
        set(CURLOPT_HTTPHEADER, headers);
        // libcurl's own deadline ends a transfer that waits; progress() ends
        // one that reads past it without returning.
        set(CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              deadline - std::chrono::steady_clock::now())
                                                              .count())));
        set(CURLOPT_NOSIGNAL, 1L);
        // A request ended while its host name is looked up leaves the lookup's
        // thread behind instead of waiting for it on this thread.
        set(CURLOPT_QUICK_EXIT, 1L);
        set(CURLOPT_SHARE, share);
        set(CURLOPT_COOKIEFILE, "");
        set(CURLOPT_HEADERFUNCTION, &Transfer::headLine);
        set(CURLOPT_HEADERDATA, static_cast<void *>(this));
        set(CURLOPT_WRITEFUNCTION, &Transfer::bodyPiece);
        set(CURLOPT_WRITEDATA, static_cast<void *>(this));
        set(CURLOPT_VERBOSE, 1L);
        set(CURLOPT_DEBUGFUNCTION, &Transfer::traffic);
        set(CURLOPT_DEBUGDATA, static_cast<void *>(this));
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        set(CURLOPT_XFERINFODATA, static_cast<void *>(this));
        // Qt's proxy settings decide, not libcurl's reading of the environment.
        set(CURLOPT_NOPROXY, "");
        if (proxy.type() == QNetworkProxy::NoProxy) {
            set(CURLOPT_PROXY, "");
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
            set(CURLOPT_PROXY, address.toEncoded().constData());
            if (!proxy.user().isEmpty()) {
                set(CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
                set(CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
            }
        }
        return failed == CURLE_OK;
    }

    // A line of a head, whole: a host's or, before a tunnel stands, the
    // proxy's answer to CONNECT. Returning less than its size ends the
    // transfer.
    static size_t headLine(char *data, size_t size, size_t count, void *user)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        probe();
        if (t.closing.load(std::memory_order_relaxed))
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
            // libcurl follows the first.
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
            // The URL of this hop: libcurl moves on only after this head.
            const char *current = nullptr;
            curl.easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
            const QUrl from = QUrl::fromEncoded(QByteArray(current ? current : ""));
            const QUrl to = from.resolved(QUrl::fromEncoded(ended.location));
            if (!RedirectPolicy::allows(from, to))
                return stop(End::insecureRedirect);
            // Its body is never taken (only counted as framing).
            return true;
        }
        // The answer itself: a body said to be larger than its cap is
        // refused before a byte of it.
        if (ended.length && *ended.length > bodyCap)
            return stop(End::tooLarge);
        return true;
    }

    // A piece of the final answer's body, its coding undone.
    static size_t bodyPiece(char *data, size_t size, size_t count, void *user)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        probe();
        if (t.closing.load(std::memory_order_relaxed))
            return 0;
        const size_t bytes = size * count;
        if (t.body.size() + qint64(bytes) > t.bodyCap)
            return t.stop(End::tooLarge) ? bytes : 0;
        t.body.append(data, qsizetype(bytes));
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
        if (t.closing.load(std::memory_order_relaxed))
            return 1;
        if (t.end == End::none && std::chrono::steady_clock::now() >= t.deadline)
            t.stop(End::timedOut);
        return t.end == End::none ? 0 : 1;
    }
};

// The client's side on its own thread: the multi handle, the notifiers of
// its sockets, its timer and the transfers. Made on the client's thread and
// moved to its own before its first request; every member is touched on
// that thread only, `closing` apart.
struct BoundedHttpClient::Private : QObject {
    // The notifiers of one socket libcurl watches.
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    // Only posted to, never called: it lives on another thread.
    BoundedHttpClient *const client;
    std::atomic<bool> closing = false;
    // Set up on the first request; null before and when libcurl is missing.
    const Curl *curl = nullptr;
    CURLM *multi = nullptr;
    CURLSH *share = nullptr;
    QTimer *const timer = new QTimer(this);
    std::unordered_map<CURL *, std::unique_ptr<Transfer>> transfers;
    std::unordered_set<Watch *> watches;

    explicit Private(BoundedHttpClient *owner)
        : client(owner)
    {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &Private::timedOut);
    }

    // On this thread, as it ends: every connection is closed here, a
    // request's end being its handle's.
    ~Private() override
    {
        timer->stop();
        if (!multi)
            return;
        for (auto &[easy, transfer] : transfers)
            curl->multi_remove_handle(multi, easy);
        transfers.clear();
        curl->multi_cleanup(multi);
        curl->share_cleanup(share);
        for (Watch *watch : watches)
            delete watch;
    }

    // Loads libcurl and makes this client's multi handle and cookie share;
    // false when any of it failed (then every request fails at once).
    bool start()
    {
        if (multi)
            return true;
        const Curl *library = Curl::load();
        if (!library)
            return false;
        CURLM *madeMulti = library->multi_init();
        CURLSH *madeShare = library->share_init();
        const bool ready =
            madeMulti && madeShare &&
            library->multi_setopt(madeMulti, CURLMOPT_SOCKETFUNCTION, &Private::watchSocket) == CURLM_OK &&
            library->multi_setopt(madeMulti, CURLMOPT_SOCKETDATA, static_cast<void *>(this)) == CURLM_OK &&
            library->multi_setopt(madeMulti, CURLMOPT_TIMERFUNCTION, &Private::startTimer) == CURLM_OK &&
            library->multi_setopt(madeMulti, CURLMOPT_TIMERDATA, static_cast<void *>(this)) == CURLM_OK &&
            library->multi_setopt(madeMulti, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost) == CURLM_OK &&
            library->share_setopt(madeShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK;
        if (!ready) {
            if (madeMulti)
                library->multi_cleanup(madeMulti);
            if (madeShare)
                library->share_cleanup(madeShare);
            return false;
        }
        curl = library;
        multi = madeMulti;
        share = madeShare;
        return true;
    }

    // Hands the answer of request `id` to the client's thread. The client
    // outlives every post: its destructor waits for this thread, and what is
    // still queued then goes with it, unrun.
    void answer(quint64 id, const Result &result)
    {
        BoundedHttpClient *const q = client;
        QMetaObject::invokeMethod(q, [q, id, result] { q->deliver(id, result); }, Qt::QueuedConnection);
    }

    // The deadline runs from here, as libcurl takes the request, not from
    // get(): the hop to this thread (its start, with the first request) is
    // not the host's time to spend.
    void add(quint64 id, const QUrl &url, const Headers &headers, const QNetworkProxy &proxy, qint64 bodyCap,
             std::chrono::milliseconds deadlineAfter)
    {
        if (start()) {
            auto transfer = std::make_unique<Transfer>(*curl, closing);
            Transfer *t = transfer.get();
            t->id = id;
            t->bodyCap = bodyCap;
            t->deadline = std::chrono::steady_clock::now() + deadlineAfter;
            if (t->configure(url, headers, proxy, share) &&
                // Started on a later turn of this thread's loop, by libcurl's timer.
                curl->multi_add_handle(multi, t->easy) == CURLM_OK) {
                transfers.emplace(t->easy, std::move(transfer));
                return;
            }
        }
        Result result;
        result.transport = QNetworkReply::UnknownNetworkError;
        answer(id, result);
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
        Private &d = *static_cast<Private *>(user);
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
            Private *self = &d;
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
        Private &d = *static_cast<Private *>(user);
        if (milliseconds < 0)
            d.timer->stop();
        else
            d.timer->start(int(std::min<long>(milliseconds, std::numeric_limits<int>::max())));
        return 0;
    }

    void socketReady(curl_socket_t socket, int events)
    {
        int running = 0;
        curl->multi_socket_action(multi, socket, events, &running);
        collect();
    }

    void timedOut()
    {
        if (!multi)
            return;
        int running = 0;
        curl->multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
        collect();
    }

    // Ends the transfers libcurl reports done and those past a bound, and
    // sends their answers.
    void collect()
    {
        std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> ended;
        // Ended by a callback: ended now, whether or not libcurl has asked the
        // progress callback since.
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (it->second->end != End::none) {
                curl->multi_remove_handle(multi, it->first);
                ended.emplace_back(std::move(it->second), CURLE_ABORTED_BY_CALLBACK);
                it = transfers.erase(it);
            } else {
                ++it;
            }
        }
        int left = 0;
        while (CURLMsg *message = curl->multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto found = transfers.find(easy);
            if (found == transfers.end())
                continue;
            curl->multi_remove_handle(multi, easy);
            ended.emplace_back(std::move(found->second), code);
            transfers.erase(found);
        }
        for (auto &[transfer, code] : ended)
            answer(transfer->id, finish(*transfer, code));
    }

    static Result finish(Transfer &transfer, int code);
};

BoundedHttpClient::Result BoundedHttpClient::Private::finish(Transfer &transfer, int code)
{
    Result result;
    result.bytesTaken = transfer.taken;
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
    long status = 0;
    transfer.curl.easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK) {
        result.status = int(status);
        result.body = std::move(transfer.body);
        char *type = nullptr;
        if (transfer.curl.easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            result.contentType = type;
        return result;
    }
    result.transport = transportError(CURLcode(code), status);
    return result;
}

BoundedHttpClient::BoundedHttpClient(QObject *parent)
    : QObject(parent)
{
}

BoundedHttpClient::~BoundedHttpClient()
{
    if (!thread)
        return;
    // What libcurl is reading now ends at its next callback, the rest when
    // the thread's loop ends: `d` is deleted there, as the thread finishes.
    d->closing.store(true);
    thread->quit();
    thread->wait();
}

void BoundedHttpClient::setCallbackProbe(std::function<void()> probe)
{
    callbackProbe = std::move(probe);
}

void BoundedHttpClient::get(const QUrl &url, const Headers &headers, const Limits &limits, Done done)
{
    const bool https = url.scheme() == QLatin1String("https");
    std::optional<QNetworkReply::NetworkError> refusal;
    std::optional<QNetworkProxy> proxy;
    if (!url.isValid() || url.host().isEmpty() || (!https && url.scheme() != QLatin1String("http")))
        refusal = QNetworkReply::ProtocolUnknownError;
    else if (!(proxy = proxyFor(url)))
        refusal = QNetworkReply::ProxyNotFoundError;
    if (refusal) {
        QTimer::singleShot(0, this, [done = std::move(done), error = *refusal] {
            Result result;
            result.transport = error;
            done(result);
        });
        return;
    }
    if (!thread) {
        d = new Private(this);
        thread = std::make_unique<QThread>();
        thread->setObjectName(QStringLiteral("http"));
        d->moveToThread(thread.get());
        connect(thread.get(), &QThread::finished, d, &QObject::deleteLater);
        thread->start();
    }
    const quint64 id = ++lastRequest;
    waiting.insert(id, std::move(done));
    QMetaObject::invokeMethod(
        d,
        [worker = d, id, url, headers, proxy = *proxy, limits] {
            worker->add(id, url, headers, proxy, limits.body, limits.deadline);
        },
        Qt::QueuedConnection);
}

void BoundedHttpClient::deliver(quint64 id, const Result &result)
{
    const Done done = waiting.take(id);
    if (done)
        done(result);
}

} // namespace tessaly

#include "moc_BoundedHttpClient.cpp"
