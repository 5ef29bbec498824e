#include "WebAnswerCheck.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessaly {

bool WebAnswerCheck::isFetchable(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

WebAnswerCheck::Result WebAnswerCheck::judge(const QNetworkReply &reply, qint64 maxBytes)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return {};
    const int code = status.toInt();
    if (code >= 300 && code < 400 && !reply.isFinished())
        return {};
    if (code < 200 || code >= 300)
        return {Verdict::refused, QStringLiteral("The server answered with HTTP status %1").arg(code)};
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes) {
        return {Verdict::refused, QStringLiteral("The answer of %1 bytes exceeds the limit of %2 bytes")
                                      .arg(length.toLongLong())
                                      .arg(maxBytes)};
    }
    return {Verdict::accepted, {}};
}

} // namespace tessaly
