#include "BoundedHttpClient.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tessaly {

namespace {

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWithNoCase(const char *data, size_t size, const char *prefix)
{
    const size_t length = std::strlen(prefix);
    return size >= length && qstrnicmp(data, prefix, length) == 0;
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

} // namespace

// One request: its libcurl handle and what its callbacks have counted.
struct BoundedHttpClient::Transfer {
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    Done done;
    qint64 bodyCap = 0;
    QByteArray body;
    // The head being read: its bytes so far, and whether its blank line has
    // not come yet (also before the first line).
    qint64 headBytes = 0;
    bool inHead = true;
    // Bytes after the heads, as sent: framing, coding and redirects' bodies included.
    qint64 sentBodyBytes = 0;
    qint64 taken = 0;
    // A bound was passed: the transfer is ended at the next chance.
    bool overBound = false;

    Transfer() = default;
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    // A line of a head, whole. Returning less than its size ends the transfer.
    static size_t headLine(char *data, size_t size, size_t count, void *user)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        const size_t bytes = size * count;
        t.taken += qint64(bytes);
        // Each answer brings its own head: a redirect's, then the final one.
        if (startsWithNoCase(data, bytes, "HTTP/")) {
            t.headBytes = 0;
            t.inHead = true;
        }
        t.headBytes += qint64(bytes);
        if (t.headBytes > maximumHeadSize) {
            t.overBound = true;
            return 0;
        }
        if ((bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n')) {
            t.inHead = false;
            return bytes;
        }
        // A body said to be larger than its cap is refused before a byte of it.
        if (startsWithNoCase(data, bytes, "Content-Length:")) {
            bool ok = false;
            const qint64 length = QByteArray(data + 15, qsizetype(bytes - 15)).trimmed().toLongLong(&ok);
            if (ok && length > t.bodyCap) {
                t.overBound = true;
                return 0;
            }
        }
        return bytes;
    }

    // A piece of the final answer's body, its coding undone.
    static size_t bodyPiece(char *data, size_t size, size_t count, void *user)
    {
        Transfer &t = *static_cast<Transfer *>(user);
        const size_t bytes = size * count;
        if (t.body.size() + qint64(bytes) > t.bodyCap) {
            t.overBound = true;
            return 0;
        }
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
            t.overBound = true;
        return 0;
    }

    // Called after each read: a nonzero answer ends the transfer.
    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer *>(user)->overBound ? 1 : 0;
    }
};

struct BoundedHttpClient::Private {
    // The notifiers of one socket libcurl watches.
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    BoundedHttpClient *q = nullptr;
    CURLM *multi = nullptr;
    CURLSH *share = nullptr;
    QTimer timer;
    std::unordered_map<CURL *, std::unique_ptr<Transfer>> transfers;
    std::unordered_set<Watch *> watches;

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
            BoundedHttpClient *q = d.q;
            watch->read = new QSocketNotifier(socket, QSocketNotifier::Read, q);
            watch->write = new QSocketNotifier(socket, QSocketNotifier::Write, q);
            connect(watch->read, &QSocketNotifier::activated, q, [q, socket] { q->socketReady(socket, CURL_CSELECT_IN); });
            connect(watch->write, &QSocketNotifier::activated, q,
                    [q, socket] { q->socketReady(socket, CURL_CSELECT_OUT); });
            d.watches.insert(watch);
            curl_multi_assign(d.multi, socket, watch);
        }
        watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    static int startTimer(CURLM *, long milliseconds, void *user)
    {
        Private &d = *static_cast<Private *>(user);
        if (milliseconds < 0)
            d.timer.stop();
        else
            d.timer.start(int(std::min<long>(milliseconds, std::numeric_limits<int>::max())));
        return 0;
    }
};

BoundedHttpClient::BoundedHttpClient(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    initialiseCurl();
    d->q = this;
    d->timer.setSingleShot(true);
    connect(&d->timer, &QTimer::timeout, this, &BoundedHttpClient::timedOut);
    d->multi = curl_multi_init();
    d->share = curl_share_init();
    if (d->multi) {
        curl_multi_setopt(d->multi, CURLMOPT_SOCKETFUNCTION, &Private::watchSocket);
        curl_multi_setopt(d->multi, CURLMOPT_SOCKETDATA, d.get());
        curl_multi_setopt(d->multi, CURLMOPT_TIMERFUNCTION, &Private::startTimer);
        curl_multi_setopt(d->multi, CURLMOPT_TIMERDATA, d.get());
        curl_multi_setopt(d->multi, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
    }
    if (d->share)
        curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

BoundedHttpClient::~BoundedHttpClient()
{
    d->timer.stop();
    // Every connection is closed here: a request's end is its handle's.
    for (auto &[easy, transfer] : d->transfers)
        curl_multi_remove_handle(d->multi, easy);
    d->transfers.clear();
    if (d->multi)
        curl_multi_cleanup(d->multi);
    if (d->share)
        curl_share_cleanup(d->share);
    for (Private::Watch *watch : d->watches)
        delete watch;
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
    CURL *easy = refusal || !d->multi || !d->share ? nullptr : curl_easy_init();
    if (!easy) {
        const QNetworkReply::NetworkError error = refusal.value_or(QNetworkReply::UnknownNetworkError);
        QTimer::singleShot(0, this, [done = std::move(done), error] {
            Result result;
            result.transport = error;
            done(result);
        });
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    Transfer *t = transfer.get();
    t->easy = easy;
    t->bodyCap = limits.body;
    t->done = std::move(done);
    for (const auto &[name, value] : headers)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).constData());

    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maximumRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Asked for as it is; a host that codes it all the same has it decoded
    // piece by piece, the cap counting what the decoding gives.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(limits.deadline.count()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A request ended while its host name is looked up leaves the lookup's
    // thread behind instead of waiting for it on this thread.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, d->share);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::headLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::bodyPiece);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Transfer::traffic);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
    // Qt's proxy settings decide, not libcurl's reading of the environment.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (proxy->type() == QNetworkProxy::NoProxy) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else {
        QUrl address;
        if (proxy->type() == QNetworkProxy::Socks5Proxy)
            address.setScheme(proxy->capabilities().testFlag(QNetworkProxy::HostNameLookupCapability)
                                  ? QStringLiteral("socks5h")
                                  : QStringLiteral("socks5"));
        else
            address.setScheme(QStringLiteral("http"));
        address.setHost(proxy->hostName());
        address.setPort(proxy->port());
        curl_easy_setopt(easy, CURLOPT_PROXY, address.toEncoded().constData());
        if (!proxy->user().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy->user().toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy->password().toUtf8().constData());
        }
    }
    d->transfers.emplace(easy, std::move(transfer));
    // Started on a later turn of the event loop, by libcurl's timer.
    curl_multi_add_handle(d->multi, easy);
}

void BoundedHttpClient::socketReady(qintptr socket, int events)
{
    int running = 0;
    curl_multi_socket_action(d->multi, curl_socket_t(socket), events, &running);
    collect();
}

void BoundedHttpClient::timedOut()
{
    int running = 0;
    curl_multi_socket_action(d->multi, CURL_SOCKET_TIMEOUT, 0, &running);
    collect();
}

void BoundedHttpClient::collect()
{
    std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> ended;
    // Past a bound: ended now, whether or not libcurl has asked the
    // progress callback since.
    for (auto it = d->transfers.begin(); it != d->transfers.end();) {
        if (it->second->overBound) {
            curl_multi_remove_handle(d->multi, it->first);
            ended.emplace_back(std::move(it->second), CURLE_ABORTED_BY_CALLBACK);
            it = d->transfers.erase(it);
        } else {
            ++it;
        }
    }
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(d->multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto found = d->transfers.find(easy);
        if (found == d->transfers.end())
            continue;
        curl_multi_remove_handle(d->multi, easy);
        ended.emplace_back(std::move(found->second), code);
        d->transfers.erase(found);
    }
    if (ended.empty())
        return;
    // Every handle is let go before any callback runs: a callback may
    // destroy this client.
    std::vector<std::pair<Done, Result>> answers;
    answers.reserve(ended.size());
    for (auto &[transfer, code] : ended)
        answers.emplace_back(std::move(transfer->done), finish(*transfer, code));
    ended.clear();
    const QPointer<BoundedHttpClient> self(this);
    for (auto &[done, result] : answers) {
        if (!self)
            return;
        done(result);
    }
}

BoundedHttpClient::Result BoundedHttpClient::finish(Transfer &transfer, int code) const
{
    Result result;
    result.bytesTaken = transfer.taken;
    // libcurl refuses a head line past its own bound as out of memory.
    if (transfer.overBound || (code == CURLE_OUT_OF_MEMORY && transfer.inHead)) {
        result.tooLarge = true;
        result.transport = QNetworkReply::OperationCanceledError;
        return result;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK) {
        result.status = int(status);
        result.body = std::move(transfer.body);
        char *type = nullptr;
        if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            result.contentType = type;
        return result;
    }
    result.transport = transportError(CURLcode(code), status);
    return result;
}

} // namespace tessaly

#include "moc_BoundedHttpClient.cpp"
