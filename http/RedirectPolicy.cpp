#include "RedirectPolicy.h"

namespace tessaly {

bool RedirectPolicy::allows(const QUrl &from, const QUrl &to)
{
    // QUrl keeps a scheme as written; a URL's scheme is not case-sensitive.
    const auto is = [](const QUrl &url, QLatin1String scheme) {
        return url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
    };
    const QLatin1String https("https");
    if (is(from, https))
        return is(to, https);
    return is(to, https) || is(to, QLatin1String("http"));
}

} // namespace tessaly
