#pragma once

#include "URLAction.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessaly {

// A URL of the tessaly: scheme taken apart: the action to perform and the
// caller's answer URLs. An answer URL is none when it was not given, is not
// an absolute URL, or has a scheme that is never opened on a caller's
// behalf; the refused ones are kept, as given, in refusedAnswerURLs. An
// answer URL of any other shape than "scheme://x-callback-url/..." is sent
// only once the user allowed it: those are also kept, as given, in
// askedAnswerURLs.
struct ParsedURL {
    URLAction action;
    std::optional<QUrl> successURL;
    std::optional<QUrl> errorURL;
    QStringList refusedAnswerURLs;
    QStringList askedAnswerURLs;
};

} // namespace tessaly
