/*
 * Picks the media files out of a drop, copies them in and builds the text to insert; the three
 * steps share no state, and the result of each can feed the next.
 */
#include "editor/MediaDrop.h"

#include "media/MediaError.h"
#include "media/MediaExtensions.h"
#include "media/MediaStore.h"

#include <QFileInfo>

namespace tessaly {

QList<QUrl> MediaDrop::mediaURLs(const QList<QUrl> &urls)
{
    QList<QUrl> result;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && mediaExtensions().contains(QFileInfo(url.toLocalFile()).suffix().toLower()))
            result.push_back(url);
    }
    return result;
}

QStringList MediaDrop::copyIn(const QList<QUrl> &urls, const QString &mediaPrefix, const QUrl &vaultURL,
                              const std::function<void(const QString &)> &reportFailure)
{
    QStringList lines;
    for (const QUrl &url : urls) {
        try {
            lines.push_back(mediaPrefix + QLatin1Char(' ') + copyMedia(url, vaultURL));
        } catch (const MediaError &error) {
            // Only a MediaError is caught, so one file that fails this way does not stop the rest.
            reportFailure(QStringLiteral("Image drop failed for %1: %2").arg(url.fileName(), error.message()));
        }
    }
    return lines;
}

QString MediaDrop::insertion(const QStringList &lines, const QString &text, qsizetype position)
{
    QString result;
    // A position of 0, past the text's end or right after a line feed gets no break in front.
    if (position > 0 && position <= text.size() && text.at(position - 1) != QLatin1Char('\n'))
        result += QLatin1Char('\n');
    for (const QString &line : lines)
        result += line + QLatin1Char('\n');
    return result;
}

} // namespace tessaly
