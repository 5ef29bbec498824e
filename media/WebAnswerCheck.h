#pragma once

#include <QString>
#include <QUrl>

class QNetworkReply;

namespace tessaly {

// The limits every fetch of note media keeps, since the addresses come from
// note text other programs can write: only http and https, only a 2xx
// answer, no more bytes than allowed.
class WebAnswerCheck {
public:
    WebAnswerCheck() = delete;

    enum class Verdict {
        pending,  // no status yet, or a redirect being followed
        accepted, // a final 2xx answer within the length allowed
        refused,  // see the message
    };
    struct Result {
        Verdict verdict = Verdict::pending;
        QString message;
    };

    // An http or https address with a host (QUrl keeps schemes in lower
    // case, so "HTTPS://" passes too).
    static bool isFetchable(const QUrl &url);
    // The reply's final status and announced length, as far as known.
    static Result judge(const QNetworkReply &reply, qint64 maxBytes);
};

} // namespace tessaly
