#pragma once

#include "http/BoundedHttpClient.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace tessaly {

// The limits every fetch of note media keeps, since the addresses come from
// note text other programs can write: only http and https, only a 2xx
// answer, no more bytes than allowed (BoundedHttpClient ends an answer past
// its bounds as it comes), no longer than the deadline.
class WebAnswerCheck {
public:
    WebAnswerCheck() = delete;

    // An http or https address with a host (QUrl keeps schemes in lower
    // case, so "HTTPS://" passes too).
    static bool isFetchable(const QUrl &url);
    // Whether a fetch of `url` may start (isFetchable). When it may not,
    // `fail` runs from the event loop of `owner`'s thread, so that whoever
    // made the owner can connect to it first; never once the owner is gone.
    static bool fetchableElseFailLater(const QUrl &url, QObject &owner, std::function<void()> fail);
    // What every fetch of note media sends: the agent Qt's network access
    // named, which some picture hosts want before they answer at all.
    static BoundedHttpClient::Headers headers();
    // Why the client's result cannot be used, for the log and the user;
    // none for a complete 2xx answer.
    static std::optional<QString> failure(const BoundedHttpClient::Result &answer,
                                          const BoundedHttpClient::Limits &limits);
};

} // namespace tessaly
