#pragma once

#include <QNetworkReply>
#include <QString>

namespace tessaly {

// Why a quote request failed. The stock service tells the kinds apart:
// some are worth another attempt, others end the fetch at once.
struct YahooError {
    enum class Kind {
        serverError,    // any status the client does not map otherwise (5xx, 204, ...): `status`
        networkError,   // the request failed in transport or the answer was not HTTP: `transport`
        authFailed,     // 401 or 403, or no crumb could be had
        rateLimited,    // 429, a "Too Many Requests" crumb, or the cool-down is running
        tickerNotFound, // 404
        circuitOpen,    // too many failures in a row: no requests for a while
        tooLarge,       // the answer passed a bound (head, body or framing): the fetch ends at once, asking no other host
    };

    Kind kind = Kind::serverError;
    int status = 0;
    QNetworkReply::NetworkError transport = QNetworkReply::NoError;
    // A networkError because the program can make no web requests at all:
    // why (BoundedHttpClient::Result::noWebRequests). No attempt can help.
    QString noWebRequests;

    bool operator==(const YahooError &other) const = default;
};

} // namespace tessaly
