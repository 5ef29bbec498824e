#pragma once

#include <QUrl>

namespace tessaly {

// Whether a redirect may be followed, hop by hop: to http or https only, and
// from an https URL to https only. Judged on each hop, the rule keeps a
// chain that has reached https from ever going back to http.
class RedirectPolicy {
public:
    // `from` is the URL whose answer redirects, `to` where it points,
    // already resolved against `from`.
    static bool allows(const QUrl &from, const QUrl &to);
};

} // namespace tessaly
