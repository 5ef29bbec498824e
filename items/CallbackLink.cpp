#include "CallbackLink.h"

#include <QUrlQuery>

namespace tessaly {

std::optional<CallbackLink> CallbackLink::of(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("tessaly"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    static const QStringList answerNames{QStringLiteral("x-success"), QStringLiteral("x-error"),
                                         QStringLiteral("x-cancel")};
    CallbackLink link;
    QString title;
    QString id;
    QString uuid;
    // Every item, decoded: a name written with escapes ("x%2Dsuccess")
    // counts as itself, as it does for the action that runs.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString key = name.toLower();
        if (answerNames.contains(key))
            link.answers.push_back(value);
        else if (key == QLatin1String("title") && title.isEmpty())
            title = value;
        else if (key == QLatin1String("id") && id.isEmpty())
            id = value;
        else if (key == QLatin1String("uuid") && uuid.isEmpty())
            uuid = value;
    }
    if (link.answers.isEmpty())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    link.action = host.compare(QLatin1String("x-callback-url"), Qt::CaseInsensitive) == 0 ? path : host;
    if (!uuid.isEmpty())
        link.note = QStringLiteral("uuid ") + uuid;
    else if (!id.isEmpty())
        link.note = QStringLiteral("id ") + id;
    else
        link.note = title;
    return link;
}

} // namespace tessaly
