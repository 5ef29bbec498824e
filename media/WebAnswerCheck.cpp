/*
 * Holds the rules that web fetches share: which addresses may be requested, what header goes with
 * the request, and whether an answer counts as a success. A fetcher checks the address first,
 * sends the request with headers(), then passes the result to failure(), where no value means
 * success and a text says what went wrong. Nothing is kept between calls.
 */
#include "WebAnswerCheck.h"

#include <QMetaObject>
#include <QObject>

namespace tessaly {

bool WebAnswerCheck::isFetchable(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Lets a constructor refuse an address: `fail` is queued, so it runs after the constructor has
// returned and its caller could connect to signals. Queued on `owner`, it is dropped if the owner
// is destroyed first.
bool WebAnswerCheck::fetchableElseFailLater(const QUrl &url, QObject &owner, std::function<void()> fail)
{
    if (isFetchable(url))
        return true;
    QMetaObject::invokeMethod(&owner, std::move(fail), Qt::QueuedConnection);
    return false;
}

BoundedHttpClient::Headers WebAnswerCheck::headers() { return {{"User-Agent", "Mozilla/5.0"}}; }

// The order of the tests matters: a status outranks the rest, then the size, then the client's own
// words, and the transport code comes last. `limits` serves the wording alone, so pass those the
// request was made with.
std::optional<QString> WebAnswerCheck::failure(const BoundedHttpClient::Result &answer,
                                               const BoundedHttpClient::Limits &limits)
{
    if (answer.status) {
        // A 204 passes, a 304 fails: a redirect status that arrives here is not a success.
        if (*answer.status >= 200 && *answer.status < 300)
            return std::nullopt;
        return QStringLiteral("The server answered with HTTP status %1").arg(*answer.status);
    }
    if (answer.tooLarge) {
        return QStringLiteral("The answer exceeds the limit of %1 bytes, or the bounds of its head or framing")
            .arg(limits.body);
    }
    // The client says in words why it could not ask at all (libcurl
    // missing or not starting): a number would tell the user nothing.
    if (!answer.failure.isEmpty())
        return answer.failure;
    // Reached when there is neither a status nor a text from the client, so the code is all there
    // is to explain.
    switch (answer.transport) {
    case QNetworkReply::TimeoutError:
        return QStringLiteral("No complete answer within %1 ms").arg(limits.deadline.count());
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection before a complete answer");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("The server's answer is not HTTP");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Redirected to an address that is not http or https, or from https to http");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Too many redirects");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The secure connection failed");
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("The proxy could not be used");
    case QNetworkReply::UnknownContentError:
        return QStringLiteral("The answer's content coding could not be undone");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Only http and https addresses are fetched");
    // Codes without a sentence of their own keep their number, so that a log can still tell them
    // apart.
    default:
        return QStringLiteral("The request failed (network error %1)").arg(int(answer.transport));
    }
}

} // namespace tessaly
