/*
 * Decides from a media reference what to show, which caption it gets and where a video plays from.
 * The raw text goes through reference() first; the other functions take its result and work on the
 * last path component or the web prefix. For a video, the outcome of videoURL() is handed to
 * video(), which picks between player, failure and placeholder.
 */
#include "MediaItemPresentation.h"

#include "TessalyCore/LineText.h"
#include "media/MediaExtensions.h"
#include "media/MediaReferences.h"

#include <QFileInfo>

namespace tessaly {

namespace {

// The last path component: what follows the last "/", trailing ones
// dropped.
QStringView lastComponent(QStringView text)
{
    // Stops at one character, so a lone "/" survives the loop and then yields an empty component.
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

} // namespace

QString MediaItemPresentation::reference(const QString &content)
{
    const QString trimmed = LineText::trimmedSpacesAndTabs(content).toString();
    // Returns at the first mark that matches both ends, so only one pair is removed and quotation
    // marks inside it stay.
    for (const QChar quote : {QLatin1Char('\''), QLatin1Char('"')}) {
        if (trimmed.startsWith(quote) && trimmed.endsWith(quote))
            return trimmed.size() < 2 ? QString() : trimmed.mid(1, trimmed.size() - 2);
    }
    return trimmed;
}

QString MediaItemPresentation::pathExtension(const QString &reference)
{
    const QStringView name = lastComponent(reference);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz", and ".png" gives "png" although caption() finds no name in it.
    return dot < 0 ? QString() : name.mid(dot + 1).toString().toLower();
}

std::optional<QString> MediaItemPresentation::caption(const QString &reference)
{
    const QStringView name = lastComponent(reference);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return std::nullopt;
    return name.left(dot).toString();
}

bool MediaItemPresentation::isWebAddress(const QString &reference)
{
    return reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://"));
}

bool MediaItemPresentation::isRemoteVideoURL(const QString &reference)
{
    if (!isWebAddress(reference))
        return false;
    const QUrl url(reference);
    // Taking the URL's path drops the query: "clip.mp4?x=1" read as plain text would have the
    // extension "mp4?x=1", its path gives "mp4".
    return url.isValid() && videoExtensions().contains(pathExtension(url.path()));
}

MediaItemPresentation::Content MediaItemPresentation::content(const QString &reference, bool allowRemoteMedia)
{
    // Tested before the web check, so a remote video is a video even while remote media are off;
    // video() then turns it into the placeholder.
    if (videoExtensions().contains(pathExtension(reference)) || isRemoteVideoURL(reference))
        return Content::video;
    if (isWebAddress(reference))
        return allowRemoteMedia ? Content::webPicture : Content::remotePlaceholder;
    return Content::localPicture;
}

MediaItemPresentation::Video MediaItemPresentation::video(const QString &reference, bool allowRemoteMedia,
                                                          const std::optional<QUrl> &url)
{
    // Comes before the look at the URL, so a blocked web video shows the placeholder and not a
    // failure, whether or not it has a URL.
    if (isWebAddress(reference) && !allowRemoteMedia)
        return Video::placeholder;
    return url ? Video::player : Video::failure;
}

std::optional<QUrl> MediaItemPresentation::videoURL(const QString &reference, const QUrl &vaultURL)
{
    if (isWebAddress(reference)) {
        // Strict parsing, unlike the tolerant one in isRemoteVideoURL(): an address counted as a
        // video there can still end up without a URL here, and so as a failure.
        const QUrl url(reference, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    const QString path = expandedHomePath(resolveMediaPath(reference, vaultURL));
    // A folder named like a video is no video.
    if (path.contains(QLatin1String("://")) || !QFileInfo(path).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

} // namespace tessaly
